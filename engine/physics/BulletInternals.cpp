/*
 * Relinks the hash chains of Bullet's pair cache after pairs have changed places in the array,
 * hashing ids as Bullet does so its own lookups find them.
 */
#include "engine/physics/BulletInternals.h"

namespace engine::detail::bullet {

unsigned PairHash(unsigned id0, unsigned id1) {
  unsigned key = id0 | (id1 << 16);
  key += ~(key << 15);
  key ^= (key >> 10);
  key += (key << 3);
  key ^= (key >> 6);
  key += ~(key << 11);
  key ^= (key >> 16);
  return key;
}

void RehashablePairCache::RebuildHashChains() {
  btBroadphasePairArray& pairs = getOverlappingPairArray();
  // Bullet's table is as long as the pair array's capacity, a power of two.
  const auto mask = unsigned(pairs.capacity() - 1);
  for (int i = 0; i < m_hashTable.size(); ++i) m_hashTable[i] = BT_NULL_PAIR;
  for (int i = 0; i < pairs.size(); ++i) {
    const btBroadphasePair& pair = pairs[i];
    const auto h = int(PairHash(unsigned(pair.m_pProxy0->getUid()), unsigned(pair.m_pProxy1->getUid())) & mask);
    // The pair becomes the head of its chain and points to the former head, BT_NULL_PAIR for the
    // first.
    m_next[i] = m_hashTable[h];
    m_hashTable[h] = i;
  }
}

}  // namespace engine::detail::bullet
