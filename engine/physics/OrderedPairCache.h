#pragma once
#include <cstdint>
#include <vector>

#include "engine/physics/BulletInternals.h"

namespace engine::detail {

/// Bullet's hashed pair cache, whose pairs can be put back in order of their first proxy.
/// Bullet appends a new pair and fills a removed one's place with the last, so after a crowd
/// has moved for a while one proxy's pairs lie all over the array: the dispatch and the
/// broadphase's lookups, which go proxy by proxy, then read a cache line a pair. Each pair
/// keeps everything it holds (its algorithm, its spare field), only its place changes.
class OrderedPairCache final : public bullet::RehashablePairCache {
 public:
  /// Sorts the pairs by their first proxy's id, keeping the order among each proxy's own,
  /// and rebuilds the hash chains for the new places. Takes memory only when Bullet's pair
  /// array has grown since the last call.
  void Reorder();

 private:
  std::vector<uint32_t> keys_;
  std::vector<int> order_, spare_;
  std::vector<btBroadphasePair> sorted_;
};

}  // namespace engine::detail
