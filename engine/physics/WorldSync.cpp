#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

// Bringing Bullet's objects in line with the colliders, bodies and transforms, and writing the
// moving bodies' poses back after a step.
namespace engine {

using namespace detail;

namespace {

constexpr float kMinDimension = 1e-4f;

void MakeShape(const ColliderGeometry& g, InlineShape& out) {
  switch (g.kind) {
    case ColliderGeometry::Kind::Box: {
      const glm::vec3 h = glm::max(g.halfExtents, glm::vec3(kMinDimension));
      auto& box = out.Emplace<btBoxShape>(ToBt(h));
      // The margin lies inside the box; keep it small against thin boxes.
      box.setMargin(std::min(0.04f, 0.25f * std::min({h.x, h.y, h.z})));
      return;
    }
    case ColliderGeometry::Kind::Sphere:
      out.Emplace<btSphereShape>(std::max(g.radius, kMinDimension));
      return;
    case ColliderGeometry::Kind::Capsule: {
      const float r = std::max(g.radius, kMinDimension);
      const float segment = std::max(g.height - 2.0f * r, 0.0f);
      if (g.axis == 0) out.Emplace<btCapsuleShapeX>(r, segment);
      else if (g.axis == 2) out.Emplace<btCapsuleShapeZ>(r, segment);
      else out.Emplace<btCapsuleShape>(r, segment);
      return;
    }
  }
  out.Emplace<btSphereShape>(kMinDimension);
}

btTransform WorldPose(const Collider& c, const ColliderGeometry& g) {
  const Transform& t = c.transform();
  const glm::quat r = t.Rotation();
  return Pose(t.Position() + r * g.center, r);
}

// Bullet bounds a round shape by the box round it, so a capsule turned about its own axis (an
// animal turning) gets a box up to 1.4 times as wide, and the broadphase more pairs. The box is
// all that Bullet makes of a trigger's pose (its tests are ours, on the exact shape), so round
// triggers go to Bullet turned only as far as their axis needs.
btTransform BoundingPose(const ColliderProxy& p) {
  const ColliderGeometry& g = p.geometry;
  if (!p.trigger || g.kind == ColliderGeometry::Kind::Box) return p.pose;
  if (g.kind == ColliderGeometry::Kind::Sphere) return btTransform(btQuaternion::getIdentity(), p.pose.getOrigin());
  btVector3 unit(0, 0, 0);
  unit[std::clamp(g.axis, 0, 2)] = 1;
  const btVector3 axis = p.pose.getBasis() * unit;
  return btTransform(axis == unit ? btQuaternion::getIdentity() : shortestArcQuat(unit, axis), p.pose.getOrigin());
}

// The first solid surface a fast body's swept sphere meets, ignoring itself, triggers and
// surfaces it moves away from.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btCollisionObject* self, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), self(self) {}
  const btCollisionObject* self;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self || !o->hasContactResponse()) return false;
    if (o->getUserIndex() == kBodyObject && static_cast<const BodyProxy*>(o->getUserPointer())->solids.empty())
      return false;
    return group::LayersMeet(proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask, m_collisionFilterGroup,
                             m_collisionFilterMask);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

// Proxies, colliders and transforms lie all over the heap: the step's walk asks for a proxy
// sixteen places ahead and, once it has arrived, for its collider and transform eight ahead, so
// that the loads overlap instead of coming one after another.
void PrefetchAfter(const std::vector<std::unique_ptr<ColliderProxy>>& colliders, size_t i) {
  constexpr size_t kProxiesAhead = 16, kCollidersAhead = 8;
  if (i + kProxiesAhead < colliders.size()) {
    const ColliderProxy* ahead = colliders[i + kProxiesAhead].get();
    for (size_t line = 0; line < sizeof(ColliderProxy); line += PackedPool::kLine)
      __builtin_prefetch(reinterpret_cast<const char*>(ahead) + line);
  }
  if (i + kCollidersAhead < colliders.size()) {
    const ColliderProxy& ahead = *colliders[i + kCollidersAhead];
    // A collider's shape fields lie past the first cache line of the component.
    __builtin_prefetch(ahead.collider);
    __builtin_prefetch(reinterpret_cast<const char*>(ahead.collider) + PackedPool::kLine);
    ahead.transform->Prefetch();
  }
}

}  // namespace

BodyProxy* Physics::Impl::FindBody(const GameObject& go) const {
  if (bodyByObject.empty()) return nullptr;
  for (const Transform* t = &go.transform(); t; t = t->Parent()) {
    auto it = bodyByObject.find(&t->gameObject());
    if (it != bodyByObject.end()) return it->second;
  }
  return nullptr;
}

btTransform Physics::Impl::LocalPose(const ColliderProxy& p, const BodyProxy& b) const {
  const GameObject& bodyObject = b.body->gameObject();
  if (&p.collider->gameObject() == &bodyObject) return Pose(p.geometry.center, glm::quat(1, 0, 0, 0));
  const Transform& bt = bodyObject.transform();
  return Pose(bt.Position(), bt.Rotation()).inverse() * WorldPose(*p.collider, p.geometry);
}

void Physics::Impl::AddStandalone(ColliderProxy& p, const PlacedShape& shape) {
  btCollisionObject* object = &p.object.Emplace();
  object->setCollisionShape(p.shape.Get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object->setCollisionFlags(flags);
  // Triggers stay awake so trigger-trigger pairs are tested; solids wake nothing by themselves.
  object->setActivationState(p.trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  object->setUserIndex(kColliderObject);
  object->setUserPointer(&p);
  object->setWorldTransform(BoundingPose(p));
  p.worldShape = shape;
  world.addCollisionObject(object, GroupOf(p), Mask(p.layer));
}

void Physics::Impl::ApplyBodySettings(BodyProxy& b) {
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
    world.addRigidBody(&r, GroupOf(b), Mask(b.layer));
    b.inWorld = true;
    b.written = false;
  }
  r.setGravity(pb.UseGravity() && b.dynamic ? ToBt(gravity) : btVector3(0, 0, 0));
}

void Physics::Impl::RebuildCompound(BodyProxy& b) {
  while (b.compound.getNumChildShapes() > 0) b.compound.removeChildShapeByIndex(b.compound.getNumChildShapes() - 1);
  for (ColliderProxy* s : b.solids) b.compound.addChildShape(s->pose, s->shape.Get());
  b.compound.recalculateLocalAabb();
  ApplyBodySettings(b);
}

void Physics::Impl::Detach(ColliderProxy& p) {
  if (p.inCompound && p.body) {
    std::erase(p.body->solids, &p);
    p.inCompound = false;
    RebuildCompound(*p.body);
  } else if (p.object) {
    world.removeCollisionObject(&*p.object);
    p.object.Reset();
  }
  if (p.body) std::erase(p.body->attached, &p);
  p.body = nullptr;
  p.placed = false;
}

void Physics::Impl::Sync(ColliderProxy& p, bool stepBoxes) {
  Collider& c = *p.collider;
  const GameObject& go = *p.owner;
  // Reading the object's layer is a cache miss of its own, and layers seldom change.
  int layer = p.layer;
  if (!p.placed || p.layerAt != GameObject::LayerChanges()) {
    layer = go.Layer();
    p.layerAt = GameObject::LayerChanges();
  }
  BodyProxy* body = p.foundBody.Get([&](BodyProxy*& found) { found = FindBody(go); }, bodiesChanged);
  const bool trigger = c.IsTrigger();
  const bool inCompound = body && !trigger;
  const Transform::Placement placed = p.transform->World();
  const ColliderGeometry g = c.GeometryAt(placed.scale);
  const bool newShape = !p.shape || !(g == p.geometry);

  if (!p.placed || newShape || body != p.body || inCompound != p.inCompound || trigger != p.trigger ||
      layer != p.layer) {
    if (p.object) CarryTouches(p);
    Detach(p);
    if (newShape) {
      MakeShape(g, p.shape);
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
      const PlacedShape shape{g, placed.position + placed.rotation * g.center, placed.rotation};
      p.pose = Pose(shape.position, shape.rotation);
      AddStandalone(p, shape);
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
      if (!stepBoxes && p.body->inWorld) world.updateSingleAabb(p.body->rigid.get());
    }
    return;
  }
  const glm::vec3 centre = placed.position + placed.rotation * g.center;
  const btTransform pose = Pose(centre, placed.rotation);
  if (!(pose == p.pose)) {
    p.pose = pose;
    // Written in place: the setter also counts a revision on a cache line of its own, which
    // nothing reads for these objects.
    p.object->getWorldTransform() = BoundingPose(p);
    // The transform's own rotation, as at placement: reading it back out of Bullet's matrix
    // would cost a root.
    p.worldShape.position = centre;
    p.worldShape.rotation = placed.rotation;
    if (!stepBoxes || !p.object->isActive()) world.updateSingleAabb(&*p.object);
  }
}

void Physics::Impl::SyncColliders(bool stepBoxes) {
  for (size_t i = 0; i < colliders.size(); ++i) {
    PrefetchAfter(colliders, i);
    Sync(*colliders[i], stepBoxes);
  }
}

void Physics::Impl::ReAdd(BodyProxy& b) {
  if (!b.inWorld) return;
  world.removeRigidBody(b.rigid.get());
  world.addRigidBody(b.rigid.get(), GroupOf(b), Mask(b.layer));
}

void Physics::Impl::SyncBodies() {
  // A herd's bodies hold no solid shapes and stay out of the world: a steady step reads
  // nothing of them.
  const bool layersMoved = bodyLayersAt != GameObject::LayerChanges();
  bodyLayersAt = GameObject::LayerChanges();
  for (auto& owned : bodies) {
    BodyProxy& b = *owned;
    if (layersMoved) {
      if (const int layer = b.body->gameObject().Layer(); layer != b.layer) {
        b.layer = layer;
        ReAdd(b);
      }
    }
    if (!b.inWorld) continue;
    const Transform& t = b.body->transform();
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

void Physics::Impl::RecordSweepStarts() {
  for (auto& b : bodies)
    if (b->inWorld && b->dynamic && b->sweepThreshold > 0) b->sweepStart = b->rigid->getWorldTransform();
}

// Bullet sweeps only convex bodies, and ours are compounds; so after each substep a body that
// moved further than its smallest half size is swept as a sphere of 0.8 times that size along
// its path and put back where the sphere first met a solid, from where contacts stop it.
void Physics::Impl::SweepFastBodies() {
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

void Physics::Impl::WriteBack() {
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

}  // namespace engine
