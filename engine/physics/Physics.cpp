#include "engine/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <type_traits>
#include <glm/gtc/quaternion.hpp>
#include <unordered_map>

#include "engine/Assert.h"
#include "engine/Input.h"
#include "engine/Lifecycle.h"
#include "engine/PackedPool.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/OrderedPairCache.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/ShapeQueries.h"

namespace engine {
namespace detail {

// What a Bullet collision object stands for (its user index).
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodyProxy;

/// One object of `Base` or of a type made from it, at most `Size` bytes, held in place: made
/// and gone while its holder stays, so a proxy's Bullet parts lie in the proxy.
template <class Base, size_t Size = sizeof(Base)>
class InPlace {
 public:
  InPlace() = default;
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;
  ~InPlace() { Reset(); }

  template <class T = Base, class... Args>
  T& Emplace(Args&&... args) {
    static_assert(std::is_base_of_v<Base, T> && sizeof(T) <= Size && alignof(T) <= alignof(std::max_align_t));
    Reset();
    T* made = new (bytes_) T(std::forward<Args>(args)...);
    object_ = made;
    return *made;
  }
  void Reset() {
    if (object_) object_->~Base();
    object_ = nullptr;
  }
  Base* Get() const { return object_; }
  Base* operator->() const { return object_; }
  Base& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  /// The holder of an object made by Emplace as a `Base` itself.
  static InPlace& Holding(const Base& o) {
    return *reinterpret_cast<InPlace*>(reinterpret_cast<uintptr_t>(&o) - offsetof(InPlace, bytes_));
  }

 private:
  alignas(std::max_align_t) std::byte bytes_[Size];
  Base* object_ = nullptr;
};

/// One Bullet shape of any of the kinds a collider makes.
using InlineShape =
    InPlace<btCollisionShape, std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape)})>;
using InlineObject = InPlace<btCollisionObject>;

/// A collider in the world: either a child shape of its body's compound (solid collider with a
/// body) or a collision object of its own (triggers, and colliders without a body).
struct alignas(64) ColliderProxy {
  // What the broadphase's pair filter and a trigger pair's test read come first, together: in a
  // crowd each proxy meets tens of pairs a step.
  PlacedShape worldShape;  // of a standalone collider
  uint32_t serial = 0;  // new on every entry into the world, so a re-enabled collider is a new party
  bool trigger = false;
  BodyProxy* body = nullptr;
  const GameObject* owner = nullptr;  // the collider's object, which never changes
  Collider* collider = nullptr;
  const Transform* transform = nullptr;  // the collider's, for asking its memory ahead of use
  size_t slot = 0;
  // FindBody's last answer, good while neither the bodies nor any parent changed since.
  BodyProxy* foundBody = nullptr;
  uint64_t foundAtBodies = ~uint64_t(0);
  uint64_t foundAtReparents = ~uint64_t(0);
  uint64_t layerAt = ~uint64_t(0);  // GameObject::LayerChanges() when `layer` was last read
  bool placed = false;
  bool inCompound = false;
  int layer = 0;
  ColliderGeometry geometry{};
  btTransform pose = btTransform::getIdentity();  // world pose, or pose in the body's frame
  // Bullet's object and shape live in the proxy, so that a step's walk over the colliders, the
  // box updates and the pair tests read memory that lies together.
  InlineShape shape;
  InlineObject object;  // of a standalone collider; made after its shape, gone before

  /// The proxy whose `object` is `o`: a pair's test finds its colliders without reading their
  /// objects.
  static ColliderProxy& Of(const btCollisionObject& o) {
    return *reinterpret_cast<ColliderProxy*>(reinterpret_cast<uintptr_t>(&InlineObject::Holding(o)) -
                                             offsetof(ColliderProxy, object));
  }

  // From PackedPool: a herd's proxies, made one after another, lie together, each on cache
  // lines of its own, so a step's walk over them streams through memory.
  static void* operator new(std::size_t size) { return PackedPool::Allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { PackedPool::Free(block, size); }
};
static_assert(sizeof(ColliderProxy) % PackedPool::kLine == 0 && sizeof(ColliderProxy) <= PackedPool::kLargest);
static_assert(std::is_standard_layout_v<ColliderProxy> && std::is_standard_layout_v<InlineObject>);

/// The overlap records of the trigger pairs that Bullet's own pairs cannot hold: pairs of body
/// parts (one Bullet pair stands for every part of a body against the other side), and touches
/// carried over while a collider re-enters the world. Keyed by the serials of the pair (the
/// older one in the high half); steps are the world's step counts. A record that has gone a
/// step without a touch is the same as none, so each step's sweep drops every record its pairs
/// did not touch: what is left after a step is the pairs that touched in it, and a record made
/// later than that is one of a pair that did not touch in the step before. Open addressing with
/// linear probing keeps a lookup to a probe or two, whatever the broadphase does with its pairs;
/// a steady frame takes nothing from the heap, as the table grows only when it passes three
/// quarters full.
class OverlapTable {
 public:
  struct Record {
    uint64_t key;        // zero in an empty slot (serials start at one)
    uint32_t lastTouch;  // the last step in which the pair touched
    uint32_t made;       // the step in which the record was made
  };

  /// The pair's record, a new one made in `step` when it has none.
  Record& Find(uint64_t key, uint32_t step) {
    size_t i = Home(key);
    while (slots_[i].key != key) {
      if (slots_[i].key == 0) {
        if (4 * (live_ + 1) > 3 * slots_.size()) {
          Grow();
          return Find(key, step);
        }
        ++live_;
        slots_[i] = {key, 0, step};
        break;
      }
      i = (i + 1) & Mask();
    }
    return slots_[i];
  }

  bool Empty() const { return live_ == 0; }
  /// Whether the pair has a record of a touch in `step`.
  bool TouchedIn(uint64_t key, uint32_t step) const {
    for (size_t i = Home(key); slots_[i].key != 0; i = (i + 1) & Mask())
      if (slots_[i].key == key) return slots_[i].lastTouch == step;
    return false;
  }
  /// Notes a touch in `step`, as one made before it.
  void Carry(uint64_t key, uint32_t step) {
    Record& r = Find(key, step);
    r.lastTouch = std::max(r.lastTouch, step);
  }

  /// Drops the records that did not touch in `step`.
  void Sweep(uint32_t step) {
    if (live_ == 0) return;
    // An erase pulls later records of the cluster back into the slot, so that slot is read again.
    for (size_t i = 0; i < slots_.size();) {
      if (slots_[i].key != 0 && slots_[i].lastTouch != step) Erase(i);
      else ++i;
    }
  }

 private:
  size_t Mask() const { return slots_.size() - 1; }
  size_t Home(uint64_t key) const {
    key = (key ^ (key >> 33)) * 0xFF51AFD7ED558CCDull;
    return size_t(key ^ (key >> 33)) & Mask();
  }
  // Backward shift: a record after the hole moves into it when the hole lies between its home
  // and where it sits, so every record stays reachable from its home without tombstones.
  void Erase(size_t hole) {
    --live_;
    for (size_t j = (hole + 1) & Mask(); slots_[j].key != 0; j = (j + 1) & Mask()) {
      if (((j - Home(slots_[j].key)) & Mask()) >= ((j - hole) & Mask())) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole].key = 0;
  }
  void Grow() {
    std::vector<Record> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, 2 * old.size()), Record{0, 0, 0});
    live_ = 0;
    for (const Record& r : old)
      if (r.key != 0) Find(r.key, r.made) = r;
  }

  std::vector<Record> slots_ = std::vector<Record>(64, Record{0, 0, 0});
  size_t live_ = 0;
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
using detail::InlineShape;
using detail::OverlapTable;

namespace {

btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
btTransform Pose(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

constexpr float kMinDimension = 1e-4f;
// Contacts closer than this count as touching for Contacts().
constexpr float kTouchSlop = 0.01f;
// A trigger overlap lasts while the shapes stay within this of each other, so shapes resting
// against each other do not report again and again.
constexpr float kTriggerSlop = 0.01f;
// [Units: steps] How often a world without bodies puts its pairs back in order.
constexpr uint32_t kReorderSteps = 16;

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
    if (o->getUserIndex() == detail::kColliderObject) {
      s.collider = static_cast<const ColliderProxy*>(o->getUserPointer());
      s.body = s.collider->body;
    } else if (o->getUserIndex() == detail::kBodyObject) {
      s.body = static_cast<const BodyProxy*>(o->getUserPointer());
    }
    return s;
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

}  // namespace

// ---------------------------------------------------------------------------------------------

struct Physics::Impl {
  // Pairs with a trigger skip Bullet's narrowphase: they need a yes or no, not contact points,
  // and the exact tests of ShapeQueries are several times cheaper than GJK.
  struct Dispatcher final : btCollisionDispatcher {
    explicit Dispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}
    Impl* impl = nullptr;
  };
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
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

  // The last step in which the colliders of a pair of two body-less colliders touched, zero for
  // none: kept in the pair's spare field, which Bullet zeroes when it makes the pair, so a steady
  // crowd reads no table at all.
  static uint32_t LastTouch(const btBroadphasePair& pair) { return uint32_t(pair.m_internalTmpValue); }
  static void LastTouch(btBroadphasePair& pair, uint32_t step) { pair.m_internalTmpValue = int(step); }

  struct Part {
    ColliderProxy* collider;
    PlacedShape shape;
  };
  // The collider shapes of one world object: itself, or every child of a body.
  void PartsOf(const btCollisionObject* o, std::vector<Part>& out) const {
    out.clear();
    if (o->getUserIndex() == detail::kColliderObject) {
      auto* p = static_cast<ColliderProxy*>(o->getUserPointer());
      out.push_back({p, p->worldShape});
      return;
    }
    if (o->getUserIndex() != detail::kBodyObject) return;
    const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
    const btTransform& bodyPose = o->getWorldTransform();
    for (int i = 0; i < b->compound.getNumChildShapes(); ++i) {
      auto* p = static_cast<ColliderProxy*>(b->compound.getChildShape(i)->getUserPointer());
      const btTransform pose = bodyPose * b->compound.getChildTransform(i);
      out.push_back({p, {p->geometry, ToGlm(pose.getOrigin()), ToGlm(pose.getRotation())}});
    }
  }

  void TestColliderPair(btBroadphasePair& pair, ColliderProxy& x, ColliderProxy& y) {
    if (!x.trigger && !y.trigger) return;
    // Shapes apart by more than the slop touch neither way.
    const Nearness near = ShapesNearness(x.worldShape, y.worldShape, kTriggerSlop);
    if (near == Nearness::Apart) return;
    const uint32_t last = LastTouch(pair);
    if (last == step) return;
    // Overlapping after the previous step: it lasts while the shapes stay within the slop.
    bool was = last != 0 && last + 1 == step;
    const bool xOlder = x.serial < y.serial;
    ColliderProxy& older = xOlder ? x : y;
    ColliderProxy& newer = xOlder ? y : x;
    if (!was && !overlaps.Empty()) was = overlaps.TouchedIn(PairKey(older, newer), step - 1);
    if (!was && near != Nearness::Overlapping) return;
    LastTouch(pair, step);
    if (!was) fresh.push_back({PairKey(older, newer), &older, &newer});
  }

  // A body-less collider leaves and re-enters the world as the same party (for a new shape,
  // layer or body): its touches go with its old object's pairs, so they move to the table,
  // where its new pairs find them.
  void CarryTouches(const ColliderProxy& p) {
    const btBroadphaseProxy* own = p.object->getBroadphaseHandle();
    if (!own) return;
    const btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      const btBroadphasePair& pair = pairs[i];
      if (pair.m_pProxy0 != own && pair.m_pProxy1 != own) continue;
      const uint32_t last = LastTouch(pair);
      if (last == 0 || last + 1 < step) continue;
      const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
      const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
      if (o0->getUserIndex() != detail::kColliderObject || o1->getUserIndex() != detail::kColliderObject) continue;
      overlaps.Carry(PairKey(*static_cast<const ColliderProxy*>(o0->getUserPointer()),
                             *static_cast<const ColliderProxy*>(o1->getUserPointer())),
                     last);
    }
  }

  void TestTriggerPair(const btCollisionObject* o0, const btCollisionObject* o1) {
    PartsOf(o0, parts0);
    PartsOf(o1, parts1);
    for (const Part& x : parts0)
      for (const Part& y : parts1) TestTriggerParts(*x.collider, x.shape, *y.collider, y.shape);
  }

  void TestTriggerParts(ColliderProxy& x, const PlacedShape& xShape, ColliderProxy& y, const PlacedShape& yShape) {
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

  explicit Impl(const std::array<uint32_t, 32>& layerMatrix) : matrix(layerMatrix) {
    dispatcher.impl = this;
    dispatcher.setNearCallback(&NearCallback);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Objects that never move are kept out of the per-step bounding box update.
    world.setForceUpdateAllAabbs(false);
  }
  ~Impl() {
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->rigid.get());
    for (auto& c : colliders)
      if (c->object) world.removeCollisionObject(&*c->object);
  }

  static int Group(const ColliderProxy& p) {
    const uint64_t party = p.body ? p.body->body->InstanceId() : p.owner->InstanceId();
    return group::Word(p.layer, group::kCollider | (p.trigger ? group::kTrigger : 0), party);
  }
  static int Group(const BodyProxy& b) {
    return group::Word(b.layer, (b.dynamic ? group::kMoves : 0) | (b.solids.empty() ? group::kNoPairs : 0),
                       b.body->InstanceId());
  }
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

  /// Puts a collider without a body part into the world at `shape`, its world shape (`p.pose`
  /// holds the same place).
  void AddStandalone(ColliderProxy& p, const PlacedShape& shape) {
    btCollisionObject* object = &p.object.Emplace();
    object->setCollisionShape(p.shape.Get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    // Triggers stay awake so trigger-trigger pairs are tested; solids wake nothing by themselves.
    object->setActivationState(p.trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    object->setUserIndex(detail::kColliderObject);
    object->setUserPointer(&p);
    object->setWorldTransform(BoundingPose(p));
    p.worldShape = shape;
    world.addCollisionObject(object, Group(p), Mask(p.layer));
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
      world.addRigidBody(&r, Group(b), Mask(b.layer));
      b.inWorld = true;
      b.written = false;
    }
    r.setGravity(pb.UseGravity() && b.dynamic ? ToBt(gravity) : btVector3(0, 0, 0));
  }

  void RebuildCompound(BodyProxy& b) {
    while (b.compound.getNumChildShapes() > 0) b.compound.removeChildShapeByIndex(b.compound.getNumChildShapes() - 1);
    for (ColliderProxy* s : b.solids) b.compound.addChildShape(s->pose, s->shape.Get());
    b.compound.recalculateLocalAabb();
    ApplyBodySettings(b);
  }

  void Detach(ColliderProxy& p) {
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

  /// Brings one collider's world state in line with its component and transform. With
  /// `stepBoxes` the step's own pass updates the boxes of awake objects, so only sleeping ones
  /// get theirs here; without, every moved collider gets its box now, while its object is at hand.
  void Sync(ColliderProxy& p, bool stepBoxes) {
    Collider& c = *p.collider;
    const GameObject& go = *p.owner;
    // Reading the object's layer is a cache miss of its own, and layers seldom change.
    int layer = p.layer;
    if (!p.placed || p.layerAt != GameObject::LayerChanges()) {
      layer = go.Layer();
      p.layerAt = GameObject::LayerChanges();
    }
    if (p.foundAtBodies != bodiesChanged || p.foundAtReparents != Transform::Reparents()) {
      p.foundBody = FindBody(go);
      p.foundAtBodies = bodiesChanged;
      p.foundAtReparents = Transform::Reparents();
    }
    BodyProxy* body = p.foundBody;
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

  // Proxies, colliders and transforms lie all over the heap: the step's walk asks for a proxy
  // sixteen places ahead and, once it has arrived, for its collider and transform eight ahead, so
  // that the loads overlap instead of coming one after another.
  void PrefetchAfter(size_t i) const {
    constexpr size_t kProxiesAhead = 16, kCollidersAhead = 8;
    if (i + kProxiesAhead < colliders.size()) {
      const ColliderProxy* ahead = colliders[i + kProxiesAhead].get();
      for (size_t line = 0; line < sizeof(ColliderProxy); line += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(ahead) + line);
    }
    if (i + kCollidersAhead < colliders.size()) {
      const ColliderProxy& ahead = *colliders[i + kCollidersAhead];
      // A collider's shape fields lie past the first cache line of the component.
      __builtin_prefetch(ahead.collider);
      __builtin_prefetch(reinterpret_cast<const char*>(ahead.collider) + 64);
      ahead.transform->Prefetch();
    }
  }

  void ReAdd(BodyProxy& b) {
    if (!b.inWorld) return;
    world.removeRigidBody(b.rigid.get());
    world.addRigidBody(b.rigid.get(), Group(b), Mask(b.layer));
  }

  void SyncBodies() {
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
  Dispatcher dispatcher{&configuration};
  detail::OrderedPairCache pairCache;
  btDbvtBroadphase broadphase{&pairCache};
  btSequentialImpulseConstraintSolver solver;
  PairFilter filter;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  const std::array<uint32_t, 32>& matrix;
  glm::vec3 gravity{0, -9.81f, 0};
  std::vector<std::unique_ptr<ColliderProxy>> colliders;
  std::vector<std::unique_ptr<BodyProxy>> bodies;
  std::unordered_map<const GameObject*, BodyProxy*> bodyByObject;
  uint64_t bodiesChanged = 0;  // bumped whenever bodyByObject changes
  uint64_t bodyLayersAt = ~uint64_t(0);  // GameObject::LayerChanges() when bodies' layers were read
  uint32_t step = 0;  // steps taken, for the overlap records
  OverlapTable overlaps;
  struct Touch {
    uint64_t key;
    ColliderProxy* a;  // the older
    ColliderProxy* b;
  };
  std::vector<Touch> fresh;  // trigger pairs that started to overlap in this step's substeps
  struct Party {
    Ref<Collider> collider;
    uint32_t serial;
  };
  std::vector<std::pair<Party, Party>> dispatchScratch;
  std::vector<Part> parts0, parts1;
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
      impl_->world.removeCollisionObject(&*c->object);
      impl_->world.addCollisionObject(&*c->object, Impl::Group(*c), impl_->Mask(c->layer));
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
  body.velocity_ = ToGlm(b->rigid->getLinearVelocity());
  body.angularVelocity_ = ToGlm(b->rigid->getAngularVelocity());
  if (b->inWorld) impl_->world.removeRigidBody(b->rigid.get());
  b->inWorld = false;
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
  ++m.step;
  m.fresh.clear();
  m.SyncBodies();
  // Bullet's pass over every object for its box reads each one again, long after Sync wrote
  // it: without bodies to move, the boxes are brought up to date in Sync, and only for what moved.
  const bool stepBoxes = m.world.getNonStaticRigidBodies().size() > 0;
  for (size_t i = 0; i < m.colliders.size(); ++i) {
    m.PrefetchAfter(i);
    m.Sync(*m.colliders[i], stepBoxes);
  }

  // Without bodies in the world a step is collision detection alone; Bullet's step would add
  // island bookkeeping over every pair, and substeps would only test the same poses again.
  if (dt > 0 && m.world.getNonStaticRigidBodies().size() > 0) {
    const float simulated = std::min(dt, MaxSubsteps * SubstepSeconds);
    const int steps = std::max(1, int(std::ceil(simulated / SubstepSeconds - 1e-3f)));
    const float h = simulated / float(steps);
    for (int i = 0; i < steps; ++i) {
      m.RecordSweepStarts();
      m.world.stepSimulation(h, 0, h);
      m.SweepFastBodies();
    }
    m.WriteBack();
  } else if (!stepBoxes) {
    m.world.computeOverlappingPairs();
    // The dispatch and the next steps' lookups go proxy by proxy: every so often the pairs go
    // back in that order. Only without bodies, whose solver would take contacts in a new order.
    if (m.step % kReorderSteps == 0) m.pairCache.Reorder();
    m.dispatcher.dispatchAllCollisionPairs(m.broadphase.getOverlappingPairCache(), m.world.getDispatchInfo(), &m.dispatcher);
  } else {
    m.world.performDiscreteCollisionDetection();
  }

  m.overlaps.Sweep(m.step);

  // The new pairs go out oldest first.
  auto& fresh = m.fresh;
  if (fresh.empty()) return;
  std::sort(fresh.begin(), fresh.end(), [](const Impl::Touch& x, const Impl::Touch& y) { return x.key < y.key; });

  // Callbacks may disable, deactivate or destroy anything (or step again); hold references and
  // serials, in a list of this call's own.
  using Party = Impl::Party;
  std::vector<std::pair<Party, Party>> pairs = std::move(m.dispatchScratch);
  pairs.clear();
  for (const Impl::Touch& f : fresh)
    pairs.push_back({{Ref<Collider>(f.a->collider), f.a->serial}, {Ref<Collider>(f.b->collider), f.b->serial}});
  fresh.clear();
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
      m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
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
  if (!(length > 0) || !(dirLength > 0) || !std::isfinite(dirLength)) return out;
  const glm::vec3 dir = ray.direction / dirLength;
  RayQuery query(*impl_, ray.origin, dir, length, mask, includeTriggers);
  impl_->broadphase.rayTest(ToBt(ray.origin), ToBt(ray.origin + dir * length), query);
  auto& hits = query.hits;
  // Nearest first; equal distances in the order colliders entered the world.
  auto nearer = [](const RayQuery::Hit& a, const RayQuery::Hit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->serial < b.collider->serial;
  };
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
  if (!Input::PointerPressed() || Input::PressBeganOnUi() || Input::PointerOverUi()) return;
  Camera* camera = Camera::Main();
  if (!camera) return;
  const Ray ray = camera->ScreenPointToRay(Input::PointerPosition());
  TapReport report{Input::PointerPosition(), ray, Raycast(ray, camera->farClip, LayerMask::All(), true)};
  Collider* collider = report.hit ? report.hit->collider.Get() : nullptr;
  if (collider && collider->gameObject().ActiveInHierarchy())
    Lifecycle::SendTap(collider->gameObject());
  else
    report.hit.reset();
  Tapped.Raise(report);
}

}  // namespace engine
