#include "engine/physics/BulletInternals.h"

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <map>
#include <utility>
#include <vector>

namespace {

using engine::detail::bullet::LastTouch;
using engine::detail::bullet::PairHash;

// Bullet's own pair cache under a broadphase, with its chains open to reading: what the world
// takes for granted of Bullet's internals is read off Bullet's own work here.
struct Probe final : engine::detail::bullet::RehashablePairCache {
  // The chain in which Bullet's table holds the pair at `index`, or -1 when it is in none.
  int ChainOf(int index) const {
    for (int h = 0; h < m_hashTable.size(); ++h)
      for (int i = m_hashTable[h]; i != BT_NULL_PAIR; i = m_next[i])
        if (i == index) return h;
    return -1;
  }
  int TableSize() const { return m_hashTable.size(); }
  void Rebuild() { RebuildHashChains(); }
};

struct Boxes {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  Probe cache;
  btDbvtBroadphase broadphase{&cache};
  std::vector<btBroadphaseProxy*> proxies;

  btBroadphaseProxy* Add(float x) {
    const btVector3 half(0.5f, 0.5f, 0.5f), at(x, 0, 0);
    btBroadphaseProxy* p = broadphase.createProxy(at - half, at + half, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher);
    proxies.push_back(p);
    broadphase.calculateOverlappingPairs(&dispatcher);
    return p;
  }
  btBroadphasePairArray& Pairs() { return cache.getOverlappingPairArray(); }
  ~Boxes() {
    for (btBroadphaseProxy* p : proxies) broadphase.destroyProxy(p, &dispatcher);
  }
};

TEST(BulletInternalsTest, TheSpareFieldStartsAtZeroAndGoesWithItsPairWhenBulletMovesPairs) {
  Boxes boxes;
  // A row of boxes each touching the next: pairs 0-1, 1-2, ... made in order.
  for (int i = 0; i < 6; ++i) boxes.Add(0.8f * float(i));
  btBroadphasePairArray& pairs = boxes.Pairs();
  ASSERT_EQ(pairs.size(), 5);
  std::map<std::pair<int, int>, uint32_t> marks;
  for (int i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(LastTouch(pairs[i]), 0u) << "a new pair's spare field";
    LastTouch(pairs[i], uint32_t(100 + i));
    marks[{pairs[i].m_pProxy0->getUid(), pairs[i].m_pProxy1->getUid()}] = uint32_t(100 + i);
  }
  // The first pair goes (as when the broadphase finds its boxes apart): Bullet fills its place
  // with the last pair.
  btBroadphaseProxy* const first0 = pairs[0].m_pProxy0;
  btBroadphaseProxy* const first1 = pairs[0].m_pProxy1;
  boxes.cache.removeOverlappingPair(first0, first1, &boxes.dispatcher);
  ASSERT_EQ(pairs.size(), 4);
  for (int i = 0; i < pairs.size(); ++i) {
    const auto mark = marks.find({pairs[i].m_pProxy0->getUid(), pairs[i].m_pProxy1->getUid()});
    ASSERT_NE(mark, marks.end());
    EXPECT_EQ(LastTouch(pairs[i]), mark->second) << "the pair at " << i << " keeps its field";
  }
  EXPECT_EQ(LastTouch(pairs[0]), marks.rbegin()->second) << "the last pair moved into the gap";
  // Made again, the pair is a new one and starts untouched.
  btBroadphasePair* again = boxes.cache.addOverlappingPair(first0, first1);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(pairs.size(), 5);
  EXPECT_EQ(LastTouch(*again), 0u);
}

TEST(BulletInternalsTest, BulletsChainsAreTheOnesOurHashAndTableLengthGive) {
  Boxes boxes;
  // Enough pairs for Bullet to grow its tables a few times.
  for (int i = 0; i < 200; ++i) boxes.Add(0.3f * float(i));
  btBroadphasePairArray& pairs = boxes.Pairs();
  ASSERT_GT(pairs.size(), 300);
  ASSERT_EQ(boxes.cache.TableSize(), pairs.capacity()) << "one chain head per slot of the pair array";
  const auto mask = unsigned(pairs.capacity() - 1);
  ASSERT_EQ(unsigned(pairs.capacity()) & mask, 0u) << "a power of two";
  auto expectChainsByOurHash = [&](const char* when) {
    for (int i = 0; i < pairs.size(); ++i) {
      const btBroadphasePair& pair = pairs[i];
      const auto h = int(PairHash(unsigned(pair.m_pProxy0->getUid()), unsigned(pair.m_pProxy1->getUid())) & mask);
      ASSERT_EQ(boxes.cache.ChainOf(i), h) << when << ": pair " << i;
    }
  };
  expectChainsByOurHash("as Bullet made them");
  // Rebuilt by us, Bullet's own lookup still finds every pair.
  for (int i = 0; i + 1 < pairs.size(); i += 2) std::swap(pairs[i], pairs[i + 1]);
  boxes.cache.Rebuild();
  expectChainsByOurHash("rebuilt");
  for (int i = 0; i < pairs.size(); ++i) ASSERT_EQ(boxes.cache.findPair(pairs[i].m_pProxy0, pairs[i].m_pProxy1), &pairs[i]);
}

}  // namespace
