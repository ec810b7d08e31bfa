#pragma once
#include <btBulletDynamicsCommon.h>

#include <cstdint>

#include "engine/GameObject.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/WorldProxies.h"

namespace engine::detail {

// A world object's broadphase group word carries what the pair filter and the near callback
// ask of it: its layer, whether it is a trigger, a collider's own object, a moving body or a
// body that must pair with nothing, and a number for its party (its body, or for a collider
// without one, its object). The filter runs for every box overlap the broadphase finds, tens
// of thousands a step in a crowd, and so reads only the two broadphase proxies it is handed,
// which the pair lookup reads anyway. Parties are numbered by the low bits of an instance id:
// two that share a number may still be two, and only they are looked up. The mask word is the
// layer's row of the matrix.
namespace group {
constexpr uint32_t kLayer = 0x1F;
constexpr uint32_t kTrigger = 1u << 5;
constexpr uint32_t kMoves = 1u << 6;
constexpr uint32_t kNoPairs = 1u << 7;
constexpr uint32_t kCollider = 1u << 8;
constexpr int kPartyShift = 9;

constexpr int Word(int layer, uint32_t flags, uint64_t party) {
  return int((uint32_t(layer) & kLayer) | flags | (uint32_t(party) << kPartyShift));
}
// Whether each side's layer is in the other's row of the matrix.
constexpr bool LayersMeet(int group0, int mask0, int group1, int mask1) {
  return (uint32_t(mask1) >> (uint32_t(group0) & kLayer) & 1u) && (uint32_t(mask0) >> (uint32_t(group1) & kLayer) & 1u);
}
}  // namespace group

/// The group words of a collider's own object and of a body's.
inline int GroupOf(const ColliderProxy& p) {
  const uint64_t party = p.body ? p.body->body->InstanceId() : p.owner->InstanceId();
  return group::Word(p.layer, group::kCollider | (p.trigger ? group::kTrigger : 0), party);
}
inline int GroupOf(const BodyProxy& b) {
  return group::Word(b.layer, (b.dynamic ? group::kMoves : 0) | (b.solids.empty() ? group::kNoPairs : 0),
                     b.body->InstanceId());
}

// Which pairs of world objects the broadphase keeps: the layer matrix, then only pairs that can
// matter: a trigger or a dynamic body on one side, never two parts of one body or two body-less
// colliders of one object, never a body without solid shapes.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto a = uint32_t(p0->m_collisionFilterGroup), b = uint32_t(p1->m_collisionFilterGroup);
    if (!group::LayersMeet(p0->m_collisionFilterGroup, p0->m_collisionFilterMask, p1->m_collisionFilterGroup,
                           p1->m_collisionFilterMask))
      return false;
    if ((a | b) & group::kNoPairs || !((a | b) & (group::kTrigger | group::kMoves))) return false;
    return (a >> group::kPartyShift) != (b >> group::kPartyShift) || !OneParty(p0, p1);
  }

  static bool OneParty(const btBroadphaseProxy* p0, const btBroadphaseProxy* p1) {
    const Side a = Decode(p0), b = Decode(p1);
    if (a.body && a.body == b.body) return true;
    return a.collider && b.collider && !a.body && !b.body && a.collider->owner == b.collider->owner;
  }
  struct Side {
    const ColliderProxy* collider = nullptr;
    const BodyProxy* body = nullptr;
  };
  static Side Decode(const btBroadphaseProxy* proxy) {
    Side s;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == kColliderObject) {
      s.collider = static_cast<const ColliderProxy*>(o->getUserPointer());
      s.body = s.collider->body;
    } else if (o->getUserIndex() == kBodyObject) {
      s.body = static_cast<const BodyProxy*>(o->getUserPointer());
    }
    return s;
  }
};

}  // namespace engine::detail
