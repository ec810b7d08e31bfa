/*
 * Runs the game's physics on Bullet: it registers colliders and bodies, advances the world once a
 * frame, reports trigger overlaps, and answers ray and contact queries. Components enter through
 * Add and leave through Remove, each holding a raw pointer to a proxy that Impl owns, while
 * Bullet's objects point back to those proxies. Step first brings proxies up to date with their
 * transforms, then simulates or merely detects collisions, and sends callbacks last, when no
 * detection is running. Contacts reads the manifolds left by that detection, and DispatchTap goes
 * through the same ray path as Raycast.
 */
#include "engine/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Assert.h"
#include "engine/Input.h"
#include "engine/Lifecycle.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/ShapeQueries.h"

namespace engine {

using namespace detail;

namespace {

// Contacts closer than this count as touching for Contacts().
constexpr float kTouchSlop = 0.01f;
// [Units: steps] How often a world without bodies puts its pairs back in order.
constexpr uint32_t kReorderSteps = 16;

// Finds the collider behind one side of a contact. A collider's own object leads straight to its
// proxy; a body's object stands for several, so the child index picks the compound's shape, whose
// user pointer is the proxy. An index outside the compound's children gives null, so callers must
// check.
ColliderProxy* ColliderOf(const btCollisionObject* o, int childIndex) {
  if (o->getUserIndex() == kColliderObject) return static_cast<ColliderProxy*>(o->getUserPointer());
  if (o->getUserIndex() == kBodyObject) {
    auto* body = static_cast<BodyProxy*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < body->compound.getNumChildShapes())
      return static_cast<ColliderProxy*>(body->compound.getChildShape(childIndex)->getUserPointer());
  }
  return nullptr;
}

}  // namespace

Physics::Impl::Impl(const std::array<uint32_t, 32>& layerMatrix) : matrix(layerMatrix) {
  dispatcher.impl = this;
  dispatcher.setNearCallback(&NearCallback);
  // The filter is asked when a pair is about to be made, so it has to be in place before the first
  // object enters the world.
  world.getPairCache()->setOverlapFilterCallback(&filter);
  // Objects that never move are kept out of the per-step bounding box update.
  world.setForceUpdateAllAabbs(false);
}
// Bullet holds raw pointers to these objects and does not own them, so they leave its world while
// the proxies still exist. Colliders without an object of their own have nothing to take out.
Physics::Impl::~Impl() {
  for (auto& b : bodies)
    if (b->inWorld) world.removeRigidBody(b->rigid.get());
  for (auto& c : colliders)
    if (c->object) world.removeCollisionObject(&*c->object);
}

Physics::Physics() {
  layerMatrix_.fill(0xFFFFFFFFu);
  impl_ = std::make_unique<Impl>(layerMatrix_);
  impl_->world.setGravity(ToBt(gravity_));
  Application& app = Application::Current();
  // Both hooks capture this, so the destructor has to take them off before the object goes.
  physicsHook_ = app.AddStageHook(FrameStage::Physics, [this] { Step(Time::DeltaTime()); });
  tapHook_ = app.AddStageHook(FrameStage::Taps, [this] { DispatchTap(); });
}

Physics::~Physics() {
  if (Application::Exists()) {
    Application::Current().RemoveStageHook(physicsHook_);
    Application::Current().RemoveStageHook(tapHook_);
  }
  // The components can outlive this object. With the pointer cleared, a later Remove or Refresh
  // returns at once instead of following a pointer to a freed proxy.
  for (auto& c : impl_->colliders) c->collider->proxy_ = nullptr;
  for (auto& b : impl_->bodies) b->body->proxy_ = nullptr;
}

void Physics::Gravity(const glm::vec3& gravity) {
  gravity_ = gravity;
  impl_->gravity = gravity;
  // Bullet passes a new world gravity on to the active bodies it holds, so the loop has to follow:
  // it gives zero back to those that take no gravity and also reaches bodies outside the world.
  impl_->world.setGravity(ToBt(gravity));
  for (auto& b : impl_->bodies)
    b->rigid->setGravity(b->body->UseGravity() && b->dynamic ? ToBt(gravity) : btVector3(0, 0, 0));
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  HERD_ASSERT(a >= 0 && a < 32 && b >= 0 && b < 32);
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  // Both rows change together, which keeps the matrix symmetric, so comparing one row is enough to
  // tell whether anything changed. Ignoring 2 and 5 clears bit 5 of row 2 and bit 2 of row 5; a
  // second such call finds row 2 unchanged and skips the costly re-adding below.
  const uint32_t before = layerMatrix_[a];
  if (ignore) {
    layerMatrix_[a] &= ~(1u << b);
    layerMatrix_[b] &= ~(1u << a);
  } else {
    layerMatrix_[a] |= 1u << b;
    layerMatrix_[b] |= 1u << a;
  }
  if (layerMatrix_[a] == before) return;
  // New masks take effect through fresh broadphase entries.
  for (auto& body : impl_->bodies) impl_->ReAdd(*body);
  for (auto& c : impl_->colliders)
    if (c->object) {
      // Taking the object out drops its pairs, and putting it back makes the broadphase ask the
      // filter again with the new mask. Pairs already kept would not be asked about otherwise.
      impl_->world.removeCollisionObject(&*c->object);
      impl_->world.addCollisionObject(&*c->object, GroupOf(*c), impl_->Mask(c->layer));
    }
}

bool Physics::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return !(layerMatrix_[a] & (1u << b));
}

size_t Physics::ColliderCount() const { return impl_->colliders.size(); }
size_t Physics::BodyCount() const { return impl_->bodies.size(); }
size_t Physics::WorldObjectCount() const { return size_t(impl_->world.getNumCollisionObjects()); }

// --- membership ------------------------------------------------------------------------------

void Physics::Add(Collider& collider) {
  if (collider.proxy_) return;
  auto proxy = std::make_unique<ColliderProxy>();
  proxy->collider = &collider;
  proxy->transform = &collider.transform();
  proxy->owner = &collider.gameObject();
  // Serials grow with each entry and are not tied to the slot, which changes when others leave.
  // They give the order of trigger reports and settle ties between ray hits; a collider that
  // leaves and returns gets a new one.
  proxy->serial = impl_->nextSerial++;
  proxy->slot = impl_->colliders.size();
  collider.proxy_ = proxy.get();
  impl_->colliders.push_back(std::move(proxy));
  impl_->Sync(*collider.proxy_, false);
}

void Physics::Remove(Collider& collider) {
  ColliderProxy* p = collider.proxy_;
  if (!p) return;
  // Detach needs the proxy whole, so it comes before the list lets go of it; pop_back then frees
  // the proxy.
  impl_->Detach(*p);
  collider.proxy_ = nullptr;
  auto& list = impl_->colliders;
  const size_t slot = p->slot;
  // The last proxy fills the gap, so removal costs the same however long the list is. With five
  // colliders, removing slot 1 moves the proxy of slot 4 there and sets its slot to 1. List order
  // therefore says nothing about age.
  if (slot != list.size() - 1) {
    std::swap(list[slot], list.back());
    list[slot]->slot = slot;
  }
  list.pop_back();
}

void Physics::Refresh(Collider& collider) {
  if (collider.proxy_) impl_->Sync(*collider.proxy_, false);
}

void Physics::Add(PhysicsBody& body) {
  if (body.proxy_) return;
  auto proxy = std::make_unique<BodyProxy>();
  BodyProxy& b = *proxy;
  b.body = &body;
  b.slot = impl_->bodies.size();
  b.layer = body.gameObject().Layer();
  // Bullet keeps the address of the compound, and the user pointer below keeps that of the proxy.
  // Both stay valid when the list grows, because the proxy lives on the heap and only its owning
  // pointer moves.
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &b.compound);
  b.rigid = std::make_unique<btRigidBody>(info);
  b.rigid->setUserIndex(kBodyObject);
  b.rigid->setUserPointer(&b);
  // Velocities kept by the component while it was out of the world carry over; Remove stores them
  // back.
  b.rigid->setLinearVelocity(ToBt(body.velocity_));
  b.rigid->setAngularVelocity(ToBt(body.angularVelocity_));
  body.proxy_ = &b;
  impl_->bodyByObject.emplace(&body.gameObject(), &b);
  ++impl_->bodiesChanged;
  impl_->bodies.push_back(std::move(proxy));
  impl_->ApplyBodySettings(b);
  // Colliders below the body join it now rather than at the next step.
  body.gameObject().Walk(false, [&](const GameObject& go) {
    for (Collider* c : go.GetComponents<Collider>())
      if (c->proxy_) impl_->Sync(*c->proxy_, false);
    return true;
  });
}

void Physics::Remove(PhysicsBody& body) {
  BodyProxy* b = body.proxy_;
  if (!b) return;
  // Read before the rigid body goes, so that a body disabled and enabled again goes on with the
  // same velocity.
  body.velocity_ = ToGlm(b->rigid->getLinearVelocity());
  body.angularVelocity_ = ToGlm(b->rigid->getAngularVelocity());
  if (b->inWorld) impl_->world.removeRigidBody(b->rigid.get());
  b->inWorld = false;
  // Add uses emplace, which leaves an existing entry alone, so the entry for this object may
  // belong to another body. It is erased only when it is this one's.
  auto it = impl_->bodyByObject.find(&body.gameObject());
  if (it != impl_->bodyByObject.end() && it->second == b) impl_->bodyByObject.erase(it);
  ++impl_->bodiesChanged;
  body.proxy_ = nullptr;

  // Its colliders fall back to the next body up, or stand alone.
  std::vector<ColliderProxy*> attached = std::move(b->attached);
  b->attached.clear();
  b->solids.clear();
  while (b->compound.getNumChildShapes() > 0) b->compound.removeChildShapeByIndex(b->compound.getNumChildShapes() - 1);
  for (ColliderProxy* p : attached) {
    p->body = nullptr;
    if (p->inCompound) {
      p->inCompound = false;
      p->placed = false;
    }
  }
  for (ColliderProxy* p : attached) impl_->Sync(*p, false);

  auto& list = impl_->bodies;
  const size_t slot = b->slot;
  if (slot != list.size() - 1) {
    std::swap(list[slot], list.back());
    list[slot]->slot = slot;
  }
  list.pop_back();
}

void Physics::Refresh(PhysicsBody& body) {
  if (body.proxy_) impl_->ApplyBodySettings(*body.proxy_);
}

glm::vec3 Physics::BodyVelocity(const PhysicsBody& body) {
  return body.proxy_ ? ToGlm(body.proxy_->rigid->getLinearVelocity()) : body.velocity_;
}
// Does nothing for a body out of the world, whose velocity lives in the component until Add hands
// it to Bullet.
void Physics::BodyVelocity(const PhysicsBody& body, const glm::vec3& velocity) {
  if (body.proxy_) body.proxy_->rigid->setLinearVelocity(ToBt(velocity));
}
glm::vec3 Physics::BodyAngularVelocity(const PhysicsBody& body) {
  return body.proxy_ ? ToGlm(body.proxy_->rigid->getAngularVelocity()) : body.angularVelocity_;
}
void Physics::BodyAngularVelocity(const PhysicsBody& body, const glm::vec3& velocity) {
  if (body.proxy_) body.proxy_->rigid->setAngularVelocity(ToBt(velocity));
}

// --- the step --------------------------------------------------------------------------------

void Physics::Step(float dt) {
  Impl& m = *impl_;
  // Overlap records are stamped with this number, so it moves on before anything in the step can
  // note a touch.
  ++m.step;
  m.fresh.clear();
  m.SyncBodies();
  // Bullet's pass over every object for its box reads each one again, long after Sync wrote
  // it: without bodies to move, the boxes are brought up to date in Sync, and only for what moved.
  const bool stepBoxes = m.world.getNonStaticRigidBodies().size() > 0;
  m.SyncColliders(stepBoxes);

  // Without bodies in the world a step is collision detection alone; Bullet's step would add
  // island bookkeeping over every pair, and substeps would only test the same poses again.
  if (dt > 0 && m.world.getNonStaticRigidBodies().size() > 0) {
    // Time beyond eight substeps is dropped, not saved up: a frame of 0.5 s simulates about 0.133
    // s.
    const float simulated = std::min(dt, MaxSubsteps * SubstepSeconds);
    // A frame of 0.02 s is 1.2 substeps long, so it runs two of 0.01 s. The small subtraction
    // keeps a frame a hair over 1/60 s from being split in two, and the lower bound of one keeps a
    // tiny delta from dividing by zero.
    const int steps = std::max(1, int(std::ceil(simulated / SubstepSeconds - 1e-3f)));
    const float h = simulated / float(steps);
    for (int i = 0; i < steps; ++i) {
      m.RecordSweepStarts();
      // Zero as the substep limit makes Bullet advance by exactly h, without its own clock that
      // saves up leftover time. The sweep needs the starts recorded just before this call, so the
      // three stay together in each substep.
      m.world.stepSimulation(h, 0, h);
      m.SweepFastBodies();
    }
    m.WriteBack();
  } else if (!stepBoxes) {
    // Together with the dispatch below, this is Bullet's detection pass without its box update,
    // which Sync has already done here.
    m.world.computeOverlappingPairs();
    // The dispatch and the next steps' lookups go proxy by proxy: every so often the pairs go
    // back in that order. Only without bodies, whose solver would take contacts in a new order.
    if (m.step % kReorderSteps == 0) m.pairCache.Reorder();
    m.dispatcher.dispatchAllCollisionPairs(m.broadphase.getOverlappingPairCache(), m.world.getDispatchInfo(), &m.dispatcher);
  } else {
    // Reached with bodies in the world but no time to advance: boxes, pairs and contacts are
    // refreshed and nothing moves.
    m.world.performDiscreteCollisionDetection();
  }

  // Has to follow detection, which notes this step's touches; earlier, it would drop pairs that
  // are still touching and they would be reported again.
  m.overlaps.Sweep(m.step);

  // The new pairs go out oldest first.
  auto& fresh = m.fresh;
  if (fresh.empty()) return;
  // The older serial is in the key's high half, so pairs go by their older collider, then by the
  // newer: (3, 7) before (3, 9) before (4, 5).
  std::sort(fresh.begin(), fresh.end(), [](const Impl::Touch& x, const Impl::Touch& y) { return x.key < y.key; });

  // Callbacks may disable, deactivate or destroy anything (or step again); hold references and
  // serials, in a list of this call's own.
  using Party = Impl::Party;
  // Moving the scratch list out leaves a nested Step with an empty one of its own, so it cannot
  // overwrite the pairs being walked here. Handing it back at the end saves its memory for the
  // next step.
  std::vector<std::pair<Party, Party>> pairs = std::move(m.dispatchScratch);
  pairs.clear();
  for (const Impl::Touch& f : fresh)
    pairs.push_back({{Ref<Collider>(f.a->collider), f.a->serial}, {Ref<Collider>(f.b->collider), f.b->serial}});
  fresh.clear();
  // The serial tells a collider that stayed from one that left and came back during the callbacks:
  // the latter has a new proxy and serial, and this old pair no longer speaks for it.
  auto present = [](const Party& p) {
    Collider* c = p.collider.Get();
    return c && c->proxy_ && c->proxy_->serial == p.serial && c->gameObject().ActiveInHierarchy();
  };
  for (auto& [a, b] : pairs) {
    if (!present(a) || !present(b)) continue;
    Lifecycle::SendTrigger(a.collider->gameObject(), *b.collider);
    // Asked again because the first callback may have removed either side.
    if (!present(a) || !present(b)) continue;
    Lifecycle::SendTrigger(b.collider->gameObject(), *a.collider);
  }
  pairs.clear();
  m.dispatchScratch = std::move(pairs);
}

// --- queries ---------------------------------------------------------------------------------

namespace {

// The broadphase walks the boxes along the ray; each collider met is tested exactly.
struct RayQuery final : btBroadphaseRayCallback {
  struct Hit {
    ColliderProxy* collider;
    float distance;
    glm::vec3 normal;
  };
  RayQuery(const Physics::Impl& impl, const glm::vec3& origin, const glm::vec3& direction, float length, LayerMask mask,
           bool triggers)
      : impl(impl), origin(origin), direction(direction), length(length), mask(mask), triggers(triggers) {
    for (int i = 0; i < 3; ++i) {
      // Bullet's tree walk tests boxes with these inverses and signs. An axis the ray does not
      // move along gets a huge value in place of a division by zero.
      m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    // The direction is of unit length, so this limit is in the same units as the hit distances.
    m_lambda_max = length;
  }
  bool process(const btBroadphaseProxy* proxy) override;

  const Physics::Impl& impl;
  glm::vec3 origin, direction;
  float length;
  LayerMask mask;
  bool triggers;
  std::vector<Hit> hits;
};

}  // namespace

bool RayQuery::process(const btBroadphaseProxy* proxy) {
  const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  // A body's object can stand for several colliders, so each part is tested on its own and may add
  // its own hit. The layer asked is that of the collider's object, not the body's.
  std::vector<Physics::Impl::Part> parts;
  impl.PartsOf(o, parts);
  for (const auto& part : parts) {
    const ColliderProxy& p = *part.collider;
    if (!mask.Contains(p.collider->gameObject().Layer()) || (p.trigger && !triggers)) continue;
    float distance = 0;
    glm::vec3 normal{0};
    if (RaycastShape(part.shape, origin, direction, length, distance, normal)) hits.push_back({part.collider, distance, normal});
  }
  return true;
}

std::vector<RaycastHit> Physics::CastRay(const Ray& ray, float maxDistance, LayerMask mask, bool includeTriggers,
                                         bool all) {
  std::vector<RaycastHit> out;
  const float length = std::min(maxDistance, MaxRayDistance);
  const float dirLength = glm::length(ray.direction);
  // Written as negated comparisons so that NaN is turned away too, along with zero or negative
  // lengths and a zero direction.
  if (!(length > 0) || !(dirLength > 0) || !std::isfinite(dirLength)) return out;
  const glm::vec3 dir = ray.direction / dirLength;
  RayQuery query(*impl_, ray.origin, dir, length, mask, includeTriggers);
  impl_->broadphase.rayTest(ToBt(ray.origin), ToBt(ray.origin + dir * length), query);
  auto& hits = query.hits;
  // Nearest first; equal distances in the order colliders entered the world.
  auto nearer = [](const RayQuery::Hit& a, const RayQuery::Hit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->serial < b.collider->serial;
  };
  // A single hit needs no full sort: the nearest is swapped to the front and the rest are left as
  // they are.
  if (all) std::sort(hits.begin(), hits.end(), nearer);
  else if (!hits.empty()) std::iter_swap(hits.begin(), std::min_element(hits.begin(), hits.end(), nearer));
  const size_t count = all ? hits.size() : std::min<size_t>(hits.size(), 1);
  for (size_t i = 0; i < count; ++i) {
    const RayQuery::Hit& h = hits[i];
    RaycastHit hit;
    hit.collider = Ref<Collider>(h.collider->collider);
    hit.distance = h.distance;
    hit.point = ray.origin + dir * h.distance;
    hit.normal = h.normal;
    out.push_back(hit);
  }
  return out;
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, LayerMask mask, bool includeTriggers) {
  auto hits = CastRay(ray, maxDistance, mask, includeTriggers, false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask, bool includeTriggers) {
  return CastRay(ray, maxDistance, mask, includeTriggers, true);
}

std::vector<Collision> Physics::Contacts(const Collider& collider) {
  std::vector<Collision> out;
  const ColliderProxy* self = collider.proxy_;
  if (!self) return out;
  Impl& m = *impl_;
  const int manifolds = m.dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* manifold = m.dispatcher.getManifoldByIndexInternal(i);
    for (int k = 0; k < manifold->getNumContacts(); ++k) {
      const btManifoldPoint& point = manifold->getContactPoint(k);
      // Bullet's distance is negative when shapes overlap, and it keeps points that are still
      // slightly apart: a gap of 0.004 counts as touching here, one of 0.02 does not.
      if (point.getDistance() > kTouchSlop) continue;
      ColliderProxy* a = ColliderOf(manifold->getBody0(), point.m_index0);
      ColliderProxy* b = ColliderOf(manifold->getBody1(), point.m_index1);
      // One manifold between bodies can hold points of several of their colliders, so the match
      // with self is made point by point.
      if (!a || !b || a == b || (a != self && b != self)) continue;
      const bool selfIsA = a == self;
      ColliderProxy* other = selfIsA ? b : a;
      // Bullet's normal points from the second object towards the first.
      const glm::vec3 normal = ToGlm(point.m_normalWorldOnB) * (selfIsA ? 1.0f : -1.0f);
      // The point lies on the other collider's surface, and the normal above points towards self,
      // whichever side Bullet put self on.
      const glm::vec3 where = ToGlm(selfIsA ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
      // Positive for overlap, and slightly negative for a gap within the slop. Of several points
      // with the same collider, the deepest is kept.
      const float depth = -point.getDistance();
      auto it = std::find_if(out.begin(), out.end(), [&](const Collision& c) { return c.collider == other->collider; });
      if (it == out.end()) {
        out.push_back({Ref<Collider>(other->collider), Ref<GameObject>(other->collider->gameObject()), where, normal, depth});
      } else if (depth > it->depth) {
        it->point = where;
        it->normal = normal;
        it->depth = depth;
      }
    }
  }
  return out;
}

// --- taps ------------------------------------------------------------------------------------

void Physics::DispatchTap() {
  if (!Input::PointerPressed() || Input::PressBeganOnUi() || Input::PointerOverUi()) return;
  Camera* camera = Camera::Main();
  // Without a main camera there is no ray to report, so Tapped is not raised either.
  if (!camera) return;
  const Ray ray = camera->ScreenPointToRay(Input::PointerPosition());
  TapReport report{Input::PointerPosition(), ray, Raycast(ray, camera->farClip, LayerMask::All(), true)};
  Collider* collider = report.hit ? report.hit->collider.Get() : nullptr;
  // Colliders are met where the last physics stage put them, so the object may have been
  // deactivated since. The tap then counts as having met nothing, yet is still reported.
  if (collider && collider->gameObject().ActiveInHierarchy())
    Lifecycle::SendTap(collider->gameObject());
  else
    report.hit.reset();
  Tapped.Raise(report);
}

}  // namespace engine
