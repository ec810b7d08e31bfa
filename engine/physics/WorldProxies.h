#pragma once
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>
#include <glm/gtc/quaternion.hpp>

#include "engine/PackedPool.h"
#include "engine/TreeVersion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/InPlace.h"
#include "engine/physics/ShapeQueries.h"

namespace engine {
class GameObject;
class PhysicsBody;
class Transform;
}  // namespace engine

// What the physics world keeps for each collider and body it holds, beside Bullet's objects.
namespace engine::detail {

// What a Bullet collision object stands for (its user index).
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodyProxy;

/// One Bullet shape of any of the kinds a collider makes.
using InlineShape =
    InPlace<btCollisionShape, std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape)})>;
using InlineObject = InPlace<btCollisionObject>;

/// A collider in the world: either a child shape of its body's compound (solid collider with a
/// body) or a collision object of its own (triggers, and colliders without a body).
struct alignas(PackedPool::kLine) ColliderProxy {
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
  // FindBody's last answer, good while neither any parent nor the world's bodies (its own
  // count) changed since.
  TreeKept<BodyProxy*, TreeVersion::kReparents | TreeVersion::kOwn> foundBody;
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

}  // namespace engine::detail
