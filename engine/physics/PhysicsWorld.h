#pragma once
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Ref.h"
#include "engine/physics/OrderedPairCache.h"
#include "engine/physics/OverlapTable.h"
#include "engine/physics/PairFilter.h"
#include "engine/physics/Physics.h"
#include "engine/physics/WorldProxies.h"

namespace engine {

/// What the physics service holds: Bullet's world, with the world's proxies of the colliders
/// and bodies in it. The step and the public calls are in Physics.cpp, bringing the proxies in
/// line with their components in WorldSync.cpp, the trigger pairs' tests in TriggerPairs.cpp.
struct Physics::Impl {
  // Pairs with a trigger skip Bullet's narrowphase: they need a yes or no, not contact points,
  // and the exact tests of ShapeQueries are several times cheaper than GJK.
  struct Dispatcher final : btCollisionDispatcher {
    explicit Dispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}
    Impl* impl = nullptr;
  };
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

  explicit Impl(const std::array<uint32_t, 32>& layerMatrix);
  ~Impl();

  // --- trigger pairs (TriggerPairs.cpp) ---
  struct Part {
    detail::ColliderProxy* collider;
    PlacedShape shape;
  };
  // The collider shapes of one world object: itself, or every child of a body.
  void PartsOf(const btCollisionObject* o, std::vector<Part>& out) const;
  void TestColliderPair(btBroadphasePair& pair, detail::ColliderProxy& x, detail::ColliderProxy& y);
  // A body-less collider leaves and re-enters the world as the same party (for a new shape,
  // layer or body): its touches go with its old object's pairs, so they move to the table,
  // where its new pairs find them.
  void CarryTouches(const detail::ColliderProxy& p);
  void TestTriggerPair(const btCollisionObject* o0, const btCollisionObject* o1);
  void TestTriggerParts(detail::ColliderProxy& x, const PlacedShape& xShape, detail::ColliderProxy& y,
                        const PlacedShape& yShape);

  // --- bringing the world in line with the components (WorldSync.cpp) ---
  int Mask(int layer) const { return int(matrix[unsigned(layer & 31)]); }
  detail::BodyProxy* FindBody(const GameObject& go) const;
  btTransform LocalPose(const detail::ColliderProxy& p, const detail::BodyProxy& b) const;
  /// Puts a collider without a body part into the world at `shape`, its world shape (`p.pose`
  /// holds the same place).
  void AddStandalone(detail::ColliderProxy& p, const PlacedShape& shape);
  void ApplyBodySettings(detail::BodyProxy& b);
  void RebuildCompound(detail::BodyProxy& b);
  void Detach(detail::ColliderProxy& p);
  /// Brings one collider's world state in line with its component and transform. With
  /// `stepBoxes` the step's own pass updates the boxes of awake objects, so only sleeping ones
  /// get theirs here; without, every moved collider gets its box now, while its object is at hand.
  void Sync(detail::ColliderProxy& p, bool stepBoxes);
  /// Sync for every collider, in the world's order.
  void SyncColliders(bool stepBoxes);
  void ReAdd(detail::BodyProxy& b);
  void SyncBodies();
  void RecordSweepStarts();
  void SweepFastBodies();
  void WriteBack();

  btDefaultCollisionConfiguration configuration;
  Dispatcher dispatcher{&configuration};
  detail::OrderedPairCache pairCache;
  btDbvtBroadphase broadphase{&pairCache};
  btSequentialImpulseConstraintSolver solver;
  detail::PairFilter filter;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  const std::array<uint32_t, 32>& matrix;
  glm::vec3 gravity{0, -9.81f, 0};
  std::vector<std::unique_ptr<detail::ColliderProxy>> colliders;
  std::vector<std::unique_ptr<detail::BodyProxy>> bodies;
  std::unordered_map<const GameObject*, detail::BodyProxy*> bodyByObject;
  uint64_t bodiesChanged = 0;  // bumped whenever bodyByObject changes
  uint64_t bodyLayersAt = ~uint64_t(0);  // GameObject::LayerChanges() when bodies' layers were read
  uint32_t step = 0;  // steps taken, for the overlap records
  detail::OverlapTable overlaps;
  struct Touch {
    uint64_t key;
    detail::ColliderProxy* a;  // the older
    detail::ColliderProxy* b;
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

}  // namespace engine
