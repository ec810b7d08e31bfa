#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/BulletConvert.h"
#include "engine/physics/BulletInternals.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/ShapeQueries.h"

// Trigger pairs: whether two shapes touch, and whether that touch is new.
namespace engine {

using namespace detail;

namespace {

// A trigger overlap lasts while the shapes stay within this of each other, so shapes resting
// against each other do not report again and again.
constexpr float kTriggerSlop = 0.01f;

uint64_t PairKey(const ColliderProxy& a, const ColliderProxy& b) {
  const uint32_t lo = std::min(a.serial, b.serial), hi = std::max(a.serial, b.serial);
  return (uint64_t(lo) << 32) | hi;
}

}  // namespace

void Physics::Impl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const auto g0 = uint32_t(pair.m_pProxy0->m_collisionFilterGroup), g1 = uint32_t(pair.m_pProxy1->m_collisionFilterGroup);
  if (!((g0 | g1) & group::kTrigger)) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    return;
  }
  Impl& impl = *static_cast<Dispatcher&>(dispatcher).impl;
  // Two colliders without bodies, as a herd's triggers are: their shapes are at hand.
  if (g0 & g1 & group::kCollider) {
    impl.TestColliderPair(pair, ColliderProxy::Of(*o0), ColliderProxy::Of(*o1));
    return;
  }
  impl.TestTriggerPair(o0, o1);
}

void Physics::Impl::PartsOf(const btCollisionObject* o, std::vector<Part>& out) const {
  out.clear();
  if (o->getUserIndex() == kColliderObject) {
    auto* p = static_cast<ColliderProxy*>(o->getUserPointer());
    out.push_back({p, p->worldShape});
    return;
  }
  if (o->getUserIndex() != kBodyObject) return;
  const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
  const btTransform& bodyPose = o->getWorldTransform();
  for (int i = 0; i < b->compound.getNumChildShapes(); ++i) {
    auto* p = static_cast<ColliderProxy*>(b->compound.getChildShape(i)->getUserPointer());
    const btTransform pose = bodyPose * b->compound.getChildTransform(i);
    out.push_back({p, {p->geometry, ToGlm(pose.getOrigin()), ToGlm(pose.getRotation())}});
  }
}

void Physics::Impl::TestColliderPair(btBroadphasePair& pair, ColliderProxy& x, ColliderProxy& y) {
  if (!x.trigger && !y.trigger) return;
  // Shapes apart by more than the slop touch neither way.
  const Nearness near = ShapesNearness(x.worldShape, y.worldShape, kTriggerSlop);
  if (near == Nearness::Apart) return;
  const uint32_t last = bullet::LastTouch(pair);
  if (last == step) return;
  // Overlapping after the previous step: it lasts while the shapes stay within the slop.
  bool was = last != 0 && last + 1 == step;
  const bool xOlder = x.serial < y.serial;
  ColliderProxy& older = xOlder ? x : y;
  ColliderProxy& newer = xOlder ? y : x;
  if (!was && !overlaps.Empty()) was = overlaps.TouchedIn(PairKey(older, newer), step - 1);
  if (!was && near != Nearness::Overlapping) return;
  bullet::LastTouch(pair, step);
  if (!was) fresh.push_back({PairKey(older, newer), &older, &newer});
}

void Physics::Impl::CarryTouches(const ColliderProxy& p) {
  const btBroadphaseProxy* own = p.object->getBroadphaseHandle();
  if (!own) return;
  const btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    const btBroadphasePair& pair = pairs[i];
    if (pair.m_pProxy0 != own && pair.m_pProxy1 != own) continue;
    const uint32_t last = bullet::LastTouch(pair);
    if (last == 0 || last + 1 < step) continue;
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (o0->getUserIndex() != kColliderObject || o1->getUserIndex() != kColliderObject) continue;
    overlaps.Carry(PairKey(*static_cast<const ColliderProxy*>(o0->getUserPointer()),
                           *static_cast<const ColliderProxy*>(o1->getUserPointer())),
                   last);
  }
}

void Physics::Impl::TestTriggerPair(const btCollisionObject* o0, const btCollisionObject* o1) {
  PartsOf(o0, parts0);
  PartsOf(o1, parts1);
  for (const Part& x : parts0)
    for (const Part& y : parts1) TestTriggerParts(*x.collider, x.shape, *y.collider, y.shape);
}

void Physics::Impl::TestTriggerParts(ColliderProxy& x, const PlacedShape& xShape, ColliderProxy& y, const PlacedShape& yShape) {
  if (!x.trigger && !y.trigger) return;
  // Shapes apart by more than the slop touch neither way; such a pair has nothing to record
  // (reading its record would only note the step), so most pairs of a crowd stay off the table.
  const Nearness near = ShapesNearness(xShape, yShape, kTriggerSlop);
  if (near == Nearness::Apart) return;
  const bool xOlder = x.serial < y.serial;
  ColliderProxy& older = xOlder ? x : y;
  ColliderProxy& newer = xOlder ? y : x;
  const uint64_t key = PairKey(older, newer);
  OverlapTable::Record& o = overlaps.Find(key, step);
  // Overlapping after the previous step: it lasts while the shapes stay within the slop.
  const bool was = o.made != step;
  if (o.lastTouch == step || (!was && near != Nearness::Overlapping)) return;
  o.lastTouch = step;
  if (!was) fresh.push_back({key, &older, &newer});
}

}  // namespace engine
