#pragma once
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The parts of Bullet's pair cache that the physics world relies on beyond Bullet's public
// interface, all in this file. A Bullet upgrade must check, against its btBroadphaseProxy.h and
// btOverlappingPairCache.h/.cpp: that btBroadphasePair still has the spare field
// `m_internalTmpValue` (an int sharing `m_internalInfo1`'s place), zeroed when a pair is made
// and carried along whenever Bullet moves a pair in its array; that the hashed cache's
// `m_hashTable` and `m_next` are still protected, one chain head per slot of a table as long as
// the pair array's capacity; and that `getHash` is still the hash copied into PairHash.
// BulletInternalsTest fails when any of these changes.
namespace engine::detail::bullet {

static_assert(std::is_same_v<decltype(btBroadphasePair::m_internalTmpValue), int>);
static_assert(offsetof(btBroadphasePair, m_internalTmpValue) == offsetof(btBroadphasePair, m_internalInfo1));
static_assert(sizeof(btBroadphasePair) == 4 * sizeof(void*));

/// The last step in which the colliders of a pair of two body-less colliders touched, zero for
/// none: kept in the pair's spare field, so a steady crowd reads no table at all. Bullet zeroes
/// the field when it makes a pair and carries it along when it moves pairs in its array. A pair
/// that Bullet drops and makes again starts untouched, which is right: Bullet drops a pair only
/// once the boxes (the shapes grown by Bullet's margins, well over the trigger slop) are apart.
inline uint32_t LastTouch(const btBroadphasePair& pair) { return uint32_t(pair.m_internalTmpValue); }
inline void LastTouch(btBroadphasePair& pair, uint32_t step) { pair.m_internalTmpValue = int(step); }

/// Bullet's hash of a pair of proxy ids (`getHash`, private to its cache).
unsigned PairHash(unsigned id0, unsigned id1);

/// Bullet's hashed pair cache with its hash chains open to rebuilding, for a cache that moves
/// pairs about in the array.
class RehashablePairCache : public btHashedOverlappingPairCache {
 protected:
  /// Links every pair of the array into the chain of its hash again, for their current places.
  void RebuildHashChains();

  static_assert(std::is_same_v<decltype(m_hashTable), btAlignedObjectArray<int>> &&
                std::is_same_v<decltype(m_next), btAlignedObjectArray<int>>);
};

}  // namespace engine::detail::bullet
