#include "engine/physics/Physics.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <unordered_map>

#include "engine/Assert.h"
#include "engine/Input.h"
#include "engine/Lifecycle.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"

namespace engine {
namespace detail {

// What a Bullet collision object stands for (its user index).
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodyProxy;

/// A collider in the world: either a child shape of its body's compound (solid collider with a
/// body) or a collision object of its own (triggers, and colliders without a body).
struct ColliderProxy {
  Collider* collider = nullptr;
  uint32_t serial = 0;  // new on every entry into the world, so a re-enabled collider is a new party
  size_t slot = 0;
  BodyProxy* body = nullptr;
  bool placed = false;
  bool inCompound = false;
  bool trigger = false;
  int layer = 0;
  ColliderGeometry geometry{};
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
  btTransform pose = btTransform::getIdentity();  // world pose, or pose in the body's frame
};

struct BodyProxy {
  PhysicsBody* body = nullptr;
  size_t slot = 0;
  btCompoundShape compound{false, 0};
  std::unique_ptr<btRigidBody> rigid;
  std::vector<ColliderProxy*> solids;    // in compound child order
  std::vector<ColliderProxy*> attached;  // solids and triggers
  bool inWorld = false;
  bool dynamic = false;
  int layer = 0;
  bool written = false;
  glm::vec3 writtenPosition{0};
  glm::quat writtenRotation{1, 0, 0, 0};
  // Continuous collision: the swept sphere sits at sweepCenter (body frame).
  float sweepThreshold = 0;
  btVector3 sweepCenter{0, 0, 0};
  btTransform sweepStart = btTransform::getIdentity();
};

}  // namespace detail

using detail::BodyProxy;
using detail::ColliderProxy;

namespace {

btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
btTransform Pose(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

constexpr float kMinDimension = 1e-4f;
// Contacts closer than this count as touching for Contacts().
constexpr float kTouchSlop = 0.01f;

std::unique_ptr<btCollisionShape> MakeShape(const ColliderGeometry& g) {
  switch (g.kind) {
    case ColliderGeometry::Kind::Box: {
      const glm::vec3 h = glm::max(g.halfExtents, glm::vec3(kMinDimension));
      auto box = std::make_unique<btBoxShape>(ToBt(h));
      // The margin lies inside the box; keep it small against thin boxes.
      box->setMargin(std::min(0.04f, 0.25f * std::min({h.x, h.y, h.z})));
      return box;
    }
    case ColliderGeometry::Kind::Sphere:
      return std::make_unique<btSphereShape>(std::max(g.radius, kMinDimension));
    case ColliderGeometry::Kind::Capsule: {
      const float r = std::max(g.radius, kMinDimension);
      const float segment = std::max(g.height - 2.0f * r, 0.0f);
      if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(r, segment);
      if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, segment);
      return std::make_unique<btCapsuleShape>(r, segment);
    }
  }
  return std::make_unique<btSphereShape>(kMinDimension);
}

btTransform WorldPose(const Collider& c, const ColliderGeometry& g) {
  const Transform& t = c.transform();
  const glm::quat r = t.Rotation();
  return Pose(t.Position() + r * g.center, r);
}

ColliderProxy* ColliderOf(const btCollisionObject* o, int childIndex) {
  if (o->getUserIndex() == detail::kColliderObject) return static_cast<ColliderProxy*>(o->getUserPointer());
  if (o->getUserIndex() == detail::kBodyObject) {
    auto* body = static_cast<BodyProxy*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < body->compound.getNumChildShapes())
      return static_cast<ColliderProxy*>(body->compound.getChildShape(childIndex)->getUserPointer());
  }
  return nullptr;
}

uint64_t PairKey(const ColliderProxy& a, const ColliderProxy& b) {
  const uint32_t lo = std::min(a.serial, b.serial), hi = std::max(a.serial, b.serial);
  return (uint64_t(lo) << 32) | hi;
}

// Which pairs of world objects the broadphase keeps: the layer matrix (through group and mask),
// then only pairs that can matter: a trigger or a dynamic body on one side, never two parts of
// one body or two body-less colliders of one object, never a body without solid shapes.
struct PairFilter final : btOverlapFilterCallback {
  struct Side {
    const ColliderProxy* collider = nullptr;
    const BodyProxy* body = nullptr;
    bool trigger = false;
    bool dynamic = false;
    bool empty = false;
  };
  static Side Decode(const btBroadphaseProxy* proxy) {
    Side s;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == detail::kColliderObject) {
      s.collider = static_cast<const ColliderProxy*>(o->getUserPointer());
      s.body = s.collider->body;
      s.trigger = s.collider->trigger;
    } else if (o->getUserIndex() == detail::kBodyObject) {
      s.body = static_cast<const BodyProxy*>(o->getUserPointer());
      s.dynamic = s.body->dynamic;
      s.empty = s.body->solids.empty();
    }
    return s;
  }
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const Side a = Decode(p0), b = Decode(p1);
    if (a.empty || b.empty) return false;
    if (a.body && a.body == b.body) return false;
    if (a.collider && b.collider && !a.body && !b.body &&
        &a.collider->collider->gameObject() == &b.collider->collider->gameObject())
      return false;
    return a.trigger || b.trigger || a.dynamic || b.dynamic;
  }
};

// Collects ray hits, filtered per collider (bodies hold several colliders in one object).
struct RayCollector final : btCollisionWorld::RayResultCallback {
  struct Hit {
    ColliderProxy* collider;
    float fraction;
    btVector3 normal;
  };
  LayerMask mask;
  bool triggers = true;
  bool all = false;
  std::vector<Hit> hits;

  bool Accepts(const ColliderProxy& p) const {
    return mask.Contains(p.collider->gameObject().Layer()) && (triggers || !p.trigger);
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == detail::kColliderObject) return Accepts(*static_cast<const ColliderProxy*>(o->getUserPointer()));
    return o->getUserIndex() == detail::kBodyObject;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderProxy* p = ColliderOf(r.m_collisionObject, child);
    if (!p || !Accepts(*p)) return m_closestHitFraction;
    const btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (all) {
      hits.push_back({p, float(r.m_hitFraction), normal});
      return m_closestHitFraction;
    }
    if (hits.empty() || r.m_hitFraction < hits[0].fraction) {
      hits.assign(1, {p, float(r.m_hitFraction), normal});
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
    }
    return m_closestHitFraction;
  }
};

// The first solid surface a fast body's swept sphere meets, ignoring itself, triggers and
// surfaces it moves away from.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btCollisionObject* self, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), self(self) {}
  const btCollisionObject* self;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self || !o->hasContactResponse()) return false;
    if (o->getUserIndex() == detail::kBodyObject && static_cast<const BodyProxy*>(o->getUserPointer())->solids.empty())
      return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

struct Physics::Impl {
  explicit Impl(const std::array<uint32_t, 32>& layerMatrix) : matrix(layerMatrix) {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Objects that never move are kept out of the per-step bounding box update.
    world.setForceUpdateAllAabbs(false);
  }
  ~Impl() {
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->rigid.get());
    for (auto& c : colliders)
      if (c->object) world.removeCollisionObject(c->object.get());
  }

  int Group(int layer) const { return int(1u << unsigned(layer & 31)); }
  int Mask(int layer) const { return int(matrix[unsigned(layer & 31)]); }

  BodyProxy* FindBody(const GameObject& go) const {
    if (bodyByObject.empty()) return nullptr;
    for (const Transform* t = &go.transform(); t; t = t->Parent()) {
      auto it = bodyByObject.find(&t->gameObject());
      if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
  }

  btTransform LocalPose(const ColliderProxy& p, const BodyProxy& b) const {
    const GameObject& bodyObject = b.body->gameObject();
    if (&p.collider->gameObject() == &bodyObject) return Pose(p.geometry.center, glm::quat(1, 0, 0, 0));
    const Transform& bt = bodyObject.transform();
    return Pose(bt.Position(), bt.Rotation()).inverse() * WorldPose(*p.collider, p.geometry);
  }

  void AddStandalone(ColliderProxy& p) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(p.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    // Triggers stay awake so trigger-trigger pairs are tested; solids wake nothing by themselves.
    object->setActivationState(p.trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    object->setUserIndex(detail::kColliderObject);
    object->setUserPointer(&p);
    object->setWorldTransform(p.pose);
    world.addCollisionObject(object.get(), Group(p.layer), Mask(p.layer));
    p.object = std::move(object);
  }

  void ApplyBodySettings(BodyProxy& b) {
    const PhysicsBody& pb = *b.body;
    btRigidBody& r = *b.rigid;
    if (b.inWorld) {
      world.removeRigidBody(&r);
      b.inWorld = false;
    }
    b.dynamic = !pb.IsKinematic();
    if (b.dynamic) {
      const float mass = std::max(pb.Mass(), 1e-6f);
      btVector3 inertia(0, 0, 0);
      if (b.compound.getNumChildShapes() > 0) b.compound.calculateLocalInertia(mass, inertia);
      else inertia = btVector3(1, 1, 1) * (0.1f * mass);
      r.setMassProps(mass, inertia);
      r.setCollisionFlags(r.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
      // Swept once a substep moves the body by more than its smallest half size (see
      // SweepFastBodies), so fast bodies cannot jump through thin walls.
      b.sweepThreshold = 0;
      if (b.compound.getNumChildShapes() > 0) {
        btVector3 lo, hi;
        b.compound.getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 size = hi - lo;
        b.sweepThreshold = 0.5f * std::min({size.x(), size.y(), size.z()});
        b.sweepCenter = (lo + hi) * 0.5f;
      }
    } else {
      r.setMassProps(0, btVector3(0, 0, 0));
      r.setCollisionFlags((r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                          ~btCollisionObject::CF_STATIC_OBJECT);
    }
    r.updateInertiaTensor();
    // Drag d makes velocity decay as e^(-d t); Bullet's damping c as (1 - c)^t.
    r.setDamping(1.0f - std::exp(-pb.Drag()), 1.0f - std::exp(-pb.AngularDrag()));
    const BodyConstraints c = pb.Constraints();
    r.setLinearFactor(btVector3(HasAll(c, BodyConstraints::FreezePositionX) ? 0 : 1,
                                HasAll(c, BodyConstraints::FreezePositionY) ? 0 : 1,
                                HasAll(c, BodyConstraints::FreezePositionZ) ? 0 : 1));
    r.setAngularFactor(btVector3(HasAll(c, BodyConstraints::FreezeRotationX) ? 0 : 1,
                                 HasAll(c, BodyConstraints::FreezeRotationY) ? 0 : 1,
                                 HasAll(c, BodyConstraints::FreezeRotationZ) ? 0 : 1));
    if (pb.UseGravity()) r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r.setActivationState(DISABLE_DEACTIVATION);

    // A kinematic body without solid shapes has nothing to do in the world.
    if (b.dynamic || !b.solids.empty()) {
      const Transform& t = pb.transform();
      const btTransform pose = Pose(t.Position(), t.Rotation());
      r.setWorldTransform(pose);
      r.setInterpolationWorldTransform(pose);
      world.addRigidBody(&r, Group(b.layer), Mask(b.layer));
      b.inWorld = true;
      b.written = false;
    }
    r.setGravity(pb.UseGravity() && b.dynamic ? ToBt(gravity) : btVector3(0, 0, 0));
  }

  void RebuildCompound(BodyProxy& b) {
    while (b.compound.getNumChildShapes() > 0) b.compound.removeChildShapeByIndex(b.compound.getNumChildShapes() - 1);
    for (ColliderProxy* s : b.solids) b.compound.addChildShape(s->pose, s->shape.get());
    b.compound.recalculateLocalAabb();
    ApplyBodySettings(b);
  }

  void Detach(ColliderProxy& p) {
    if (p.inCompound && p.body) {
      std::erase(p.body->solids, &p);
      p.inCompound = false;
      RebuildCompound(*p.body);
    } else if (p.object) {
      world.removeCollisionObject(p.object.get());
      p.object.reset();
    }
    if (p.body) std::erase(p.body->attached, &p);
    p.body = nullptr;
    p.placed = false;
  }

  /// Brings one collider's world state in line with its component and transform.
  void Sync(ColliderProxy& p, bool inStep) {
    Collider& c = *p.collider;
    const GameObject& go = c.gameObject();
    const int layer = go.Layer();
    BodyProxy* body = FindBody(go);
    const bool trigger = c.IsTrigger();
    const bool inCompound = body && !trigger;
    const ColliderGeometry g = c.Geometry();
    const bool newShape = !p.shape || !(g == p.geometry);

    if (!p.placed || newShape || body != p.body || inCompound != p.inCompound || trigger != p.trigger ||
        layer != p.layer) {
      Detach(p);
      if (newShape) {
        p.shape = MakeShape(g);
        p.shape->setUserPointer(&p);
        p.geometry = g;
      }
      p.trigger = trigger;
      p.layer = layer;
      p.body = body;
      p.inCompound = inCompound;
      p.placed = true;
      if (body) body->attached.push_back(&p);
      if (inCompound) {
        p.pose = LocalPose(p, *body);
        body->solids.push_back(&p);
        RebuildCompound(*body);
      } else {
        p.pose = WorldPose(c, g);
        AddStandalone(p);
      }
      return;
    }

    if (p.inCompound) {
      const btTransform local = LocalPose(p, *p.body);
      if (!(local == p.pose)) {
        p.pose = local;
        auto& solids = p.body->solids;
        const int index = int(std::find(solids.begin(), solids.end(), &p) - solids.begin());
        p.body->compound.updateChildTransform(index, local, true);
      }
      return;
    }
    const btTransform pose = WorldPose(c, g);
    if (!(pose == p.pose)) {
      p.pose = pose;
      p.object->setWorldTransform(pose);
      // Awake objects get their boxes updated by the step itself.
      if (!inStep || !p.object->isActive()) world.updateSingleAabb(p.object.get());
    }
  }

  void ReAdd(BodyProxy& b) {
    if (!b.inWorld) return;
    world.removeRigidBody(b.rigid.get());
    world.addRigidBody(b.rigid.get(), Group(b.layer), Mask(b.layer));
  }

  void SyncBodies() {
    for (auto& owned : bodies) {
      BodyProxy& b = *owned;
      const Transform& t = b.body->transform();
      const int layer = b.body->gameObject().Layer();
      if (layer != b.layer) {
        b.layer = layer;
        ReAdd(b);
      }
      if (!b.inWorld) continue;
      btRigidBody& r = *b.rigid;
      const glm::vec3 position = t.Position();
      const glm::quat rotation = t.Rotation();
      if (!b.dynamic) {
        const btTransform pose = Pose(position, rotation);
        if (!(pose == r.getWorldTransform())) r.setWorldTransform(pose);
        continue;
      }
      // A dynamic body whose transform was moved by code since the last write-back goes there.
      const bool moved = !b.written || glm::distance(position, b.writtenPosition) > 1e-4f ||
                         std::abs(glm::dot(rotation, b.writtenRotation)) < 1.0f - 1e-6f;
      if (moved) {
        const btTransform pose = Pose(position, rotation);
        r.setWorldTransform(pose);
        r.setInterpolationWorldTransform(pose);
        world.updateSingleAabb(&r);
      }
    }
  }

  void RecordSweepStarts() {
    for (auto& b : bodies)
      if (b->inWorld && b->dynamic && b->sweepThreshold > 0) b->sweepStart = b->rigid->getWorldTransform();
  }

  // Bullet sweeps only convex bodies, and ours are compounds; so after each substep a body that
  // moved further than its smallest half size is swept as a sphere of 0.8 times that size along
  // its path and put back where the sphere first met a solid, from where contacts stop it.
  void SweepFastBodies() {
    for (auto& owned : bodies) {
      BodyProxy& b = *owned;
      if (!b.inWorld || !b.dynamic || b.sweepThreshold <= 0) continue;
      btRigidBody& r = *b.rigid;
      const btTransform end = r.getWorldTransform();
      const btVector3 from = b.sweepStart * b.sweepCenter, to = end * b.sweepCenter;
      if ((to - from).length2() <= b.sweepThreshold * b.sweepThreshold) continue;
      SweepCallback hit(&r, from, to);
      hit.m_collisionFilterGroup = r.getBroadphaseProxy()->m_collisionFilterGroup;
      hit.m_collisionFilterMask = r.getBroadphaseProxy()->m_collisionFilterMask;
      btSphereShape sphere(0.8f * b.sweepThreshold);
      world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                            btTransform(btQuaternion::getIdentity(), to), hit);
      if (!hit.hasHit() || hit.m_closestHitFraction >= 1) continue;
      btTransform placed = end;
      placed.setOrigin(b.sweepStart.getOrigin().lerp(end.getOrigin(), hit.m_closestHitFraction));
      r.setWorldTransform(placed);
      r.setInterpolationWorldTransform(placed);
      world.updateSingleAabb(&r);
    }
  }

  void WriteBack() {
    std::vector<std::pair<int, BodyProxy*>> moving;
    for (auto& owned : bodies)
      if (owned->inWorld && owned->dynamic) {
        int depth = 0;
        for (const Transform* t = owned->body->transform().Parent(); t; t = t->Parent()) ++depth;
        moving.emplace_back(depth, owned.get());
      }
    // Parents first: moving a parent carries its children along.
    std::stable_sort(moving.begin(), moving.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [depth, b] : moving) {
      Transform& t = b->body->transform();
      const btTransform& pose = b->rigid->getWorldTransform();
      t.Position(ToGlm(pose.getOrigin()));
      t.Rotation(ToGlm(pose.getRotation()));
      b->writtenPosition = t.Position();
      b->writtenRotation = t.Rotation();
      b->written = true;
    }
  }

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  PairFilter filter;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  const std::array<uint32_t, 32>& matrix;
  glm::vec3 gravity{0, -9.81f, 0};
  std::vector<std::unique_ptr<ColliderProxy>> colliders;
  std::vector<std::unique_ptr<BodyProxy>> bodies;
  std::unordered_map<const GameObject*, BodyProxy*> bodyByObject;
  std::vector<uint64_t> overlaps;  // sorted pair keys of trigger pairs overlapping after the last step
  uint32_t nextSerial = 1;
};

// ---------------------------------------------------------------------------------------------

Physics::Physics() {
  layerMatrix_.fill(0xFFFFFFFFu);
  impl_ = std::make_unique<Impl>(layerMatrix_);
  impl_->world.setGravity(ToBt(gravity_));
  Application& app = Application::Current();
  physicsHook_ = app.AddStageHook(FrameStage::Physics, [this] { Step(Time::DeltaTime()); });
  tapHook_ = app.AddStageHook(FrameStage::Taps, [this] { DispatchTap(); });
}

Physics::~Physics() {
  if (Application::Exists()) {
    Application::Current().RemoveStageHook(physicsHook_);
    Application::Current().RemoveStageHook(tapHook_);
  }
  for (auto& c : impl_->colliders) c->collider->proxy_ = nullptr;
  for (auto& b : impl_->bodies) b->body->proxy_ = nullptr;
}

void Physics::Gravity(const glm::vec3& gravity) {
  gravity_ = gravity;
  impl_->gravity = gravity;
  impl_->world.setGravity(ToBt(gravity));
  for (auto& b : impl_->bodies)
    b->rigid->setGravity(b->body->UseGravity() && b->dynamic ? ToBt(gravity) : btVector3(0, 0, 0));
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  HERD_ASSERT(a >= 0 && a < 32 && b >= 0 && b < 32);
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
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
      impl_->world.removeCollisionObject(c->object.get());
      impl_->world.addCollisionObject(c->object.get(), impl_->Group(c->layer), impl_->Mask(c->layer));
    }
}

bool Physics::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return !(layerMatrix_[a] & (1u << b));
}

size_t Physics::ColliderCount() const { return impl_->colliders.size(); }
size_t Physics::BodyCount() const { return impl_->bodies.size(); }

// --- membership ------------------------------------------------------------------------------

void Physics::Add(Collider& collider) {
  if (collider.proxy_) return;
  auto proxy = std::make_unique<ColliderProxy>();
  proxy->collider = &collider;
  proxy->serial = impl_->nextSerial++;
  proxy->slot = impl_->colliders.size();
  collider.proxy_ = proxy.get();
  impl_->colliders.push_back(std::move(proxy));
  impl_->Sync(*collider.proxy_, false);
}

void Physics::Remove(Collider& collider) {
  ColliderProxy* p = collider.proxy_;
  if (!p) return;
  impl_->Detach(*p);
  collider.proxy_ = nullptr;
  auto& list = impl_->colliders;
  const size_t slot = p->slot;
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
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &b.compound);
  b.rigid = std::make_unique<btRigidBody>(info);
  b.rigid->setUserIndex(detail::kBodyObject);
  b.rigid->setUserPointer(&b);
  b.rigid->setLinearVelocity(ToBt(body.velocity_));
  b.rigid->setAngularVelocity(ToBt(body.angularVelocity_));
  body.proxy_ = &b;
  impl_->bodyByObject.emplace(&body.gameObject(), &b);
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
  body.velocity_ = ToGlm(b->rigid->getLinearVelocity());
  body.angularVelocity_ = ToGlm(b->rigid->getAngularVelocity());
  if (b->inWorld) impl_->world.removeRigidBody(b->rigid.get());
  b->inWorld = false;
  auto it = impl_->bodyByObject.find(&body.gameObject());
  if (it != impl_->bodyByObject.end() && it->second == b) impl_->bodyByObject.erase(it);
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
  m.SyncBodies();
  for (size_t i = 0; i < m.colliders.size(); ++i) m.Sync(*m.colliders[i], true);

  if (dt > 0) {
    const float simulated = std::min(dt, MaxSubsteps * SubstepSeconds);
    const int steps = std::max(1, int(std::ceil(simulated / SubstepSeconds - 1e-3f)));
    const float h = simulated / float(steps);
    for (int i = 0; i < steps; ++i) {
      m.RecordSweepStarts();
      m.world.stepSimulation(h, 0, h);
      m.SweepFastBodies();
    }
    m.WriteBack();
  } else {
    m.world.performDiscreteCollisionDetection();
  }

  // Trigger pairs overlapping now. A pair starts on a penetrating point and lasts while Bullet
  // keeps any contact point for it, so resting contacts do not flicker.
  struct Fresh {
    uint64_t key;
    ColliderProxy* a;
    ColliderProxy* b;
  };
  std::vector<uint64_t> now;
  std::vector<Fresh> fresh;
  const int manifolds = m.dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* manifold = m.dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    auto isTrigger = [](const btCollisionObject* o) {
      return o->getUserIndex() == detail::kColliderObject && static_cast<ColliderProxy*>(o->getUserPointer())->trigger;
    };
    if (!isTrigger(o0) && !isTrigger(o1)) continue;
    for (int k = 0; k < manifold->getNumContacts(); ++k) {
      const btManifoldPoint& point = manifold->getContactPoint(k);
      ColliderProxy* a = ColliderOf(o0, point.m_index0);
      ColliderProxy* b = ColliderOf(o1, point.m_index1);
      if (!a || !b || a == b) continue;
      const uint64_t key = PairKey(*a, *b);
      const bool was = std::binary_search(m.overlaps.begin(), m.overlaps.end(), key);
      if (point.getDistance() > 0 && !was) continue;
      now.push_back(key);
      if (!was) {
        if (a->serial > b->serial) std::swap(a, b);
        fresh.push_back({key, a, b});
      }
    }
  }
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  m.overlaps = std::move(now);
  if (fresh.empty()) return;

  std::sort(fresh.begin(), fresh.end(), [](const Fresh& x, const Fresh& y) { return x.key < y.key; });
  fresh.erase(std::unique(fresh.begin(), fresh.end(), [](const Fresh& x, const Fresh& y) { return x.key == y.key; }),
              fresh.end());
  // Callbacks may disable, deactivate or destroy anything; hold references and serials.
  struct Party {
    Ref<Collider> collider;
    uint32_t serial;
  };
  std::vector<std::pair<Party, Party>> pairs;
  pairs.reserve(fresh.size());
  for (const Fresh& f : fresh)
    pairs.push_back({{Ref<Collider>(f.a->collider), f.a->serial}, {Ref<Collider>(f.b->collider), f.b->serial}});
  auto present = [](const Party& p) {
    Collider* c = p.collider.Get();
    return c && c->proxy_ && c->proxy_->serial == p.serial && c->gameObject().ActiveInHierarchy();
  };
  for (auto& [a, b] : pairs) {
    if (!present(a) || !present(b)) continue;
    Lifecycle::SendTrigger(a.collider->gameObject(), *b.collider);
    if (!present(a) || !present(b)) continue;
    Lifecycle::SendTrigger(b.collider->gameObject(), *a.collider);
  }
}

// --- queries ---------------------------------------------------------------------------------

namespace {

std::vector<RaycastHit> CastRay(btCollisionWorld& world, const Ray& ray, float maxDistance, LayerMask mask,
                                bool includeTriggers, bool all) {
  std::vector<RaycastHit> out;
  const float length = std::min(maxDistance, Physics::MaxRayDistance);
  const float dirLength = glm::length(ray.direction);
  if (!(length > 0) || !(dirLength > 0) || !std::isfinite(dirLength)) return out;
  const glm::vec3 dir = ray.direction / dirLength;
  const btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + dir * length);
  RayCollector collector;
  collector.mask = mask;
  collector.triggers = includeTriggers;
  collector.all = all;
  // GJK casts put hits on curved shapes within a millimetre; the default cast does not.
  collector.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  world.rayTest(from, to, collector);
  std::stable_sort(collector.hits.begin(), collector.hits.end(),
                   [](const RayCollector::Hit& a, const RayCollector::Hit& b) { return a.fraction < b.fraction; });
  std::vector<const ColliderProxy*> seen;
  for (const auto& h : collector.hits) {
    if (std::find(seen.begin(), seen.end(), h.collider) != seen.end()) continue;
    seen.push_back(h.collider);
    RaycastHit hit;
    hit.collider = Ref<Collider>(h.collider->collider);
    hit.distance = h.fraction * length;
    hit.point = ray.origin + dir * hit.distance;
    const btVector3 n = h.normal.fuzzyZero() ? -ToBt(dir) : h.normal.normalized();
    hit.normal = ToGlm(n);
    out.push_back(hit);
  }
  return out;
}

}  // namespace

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, LayerMask mask, bool includeTriggers) {
  auto hits = CastRay(impl_->world, ray, maxDistance, mask, includeTriggers, false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask, bool includeTriggers) {
  return CastRay(impl_->world, ray, maxDistance, mask, includeTriggers, true);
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
      if (point.getDistance() > kTouchSlop) continue;
      ColliderProxy* a = ColliderOf(manifold->getBody0(), point.m_index0);
      ColliderProxy* b = ColliderOf(manifold->getBody1(), point.m_index1);
      if (!a || !b || a == b || (a != self && b != self)) continue;
      const bool selfIsA = a == self;
      ColliderProxy* other = selfIsA ? b : a;
      // Bullet's normal points from the second object towards the first.
      const glm::vec3 normal = ToGlm(point.m_normalWorldOnB) * (selfIsA ? 1.0f : -1.0f);
      const glm::vec3 where = ToGlm(selfIsA ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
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
  if (!Input::PointerPressed() || Input::PointerOverUi()) return;
  Camera* camera = Camera::Main();
  if (!camera) return;
  const Ray ray = camera->ScreenPointToRay(Input::PointerPosition());
  auto hit = Raycast(ray, camera->farClip, LayerMask::All(), true);
  if (!hit) return;
  Collider* collider = hit->collider.Get();
  if (!collider || !collider->gameObject().ActiveInHierarchy()) return;
  Lifecycle::SendTap(collider->gameObject());
}

}  // namespace engine
