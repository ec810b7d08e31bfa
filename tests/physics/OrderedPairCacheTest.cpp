#include "engine/physics/OrderedPairCache.h"

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using engine::detail::OrderedPairCache;

// A broadphase over the cache with boxes scattered in a small square, some moved about so that
// pairs come and go and the array loses the order in which they were made.
struct Crowd {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  OrderedPairCache cache;
  btDbvtBroadphase broadphase{&cache};
  std::vector<btBroadphaseProxy*> proxies;
  std::mt19937 random{7};

  btBroadphaseProxy* Add(btVector3 at) {
    const btVector3 half(0.5f, 0.5f, 0.5f);
    btBroadphaseProxy* p = broadphase.createProxy(at - half, at + half, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher);
    proxies.push_back(p);
    return p;
  }
  btVector3 Somewhere() {
    std::uniform_real_distribution<float> d(0, 12);
    return {d(random), 0, d(random)};
  }
  void Wander(int steps) {
    const btVector3 half(0.5f, 0.5f, 0.5f);
    for (int s = 0; s < steps; ++s) {
      for (size_t i = 0; i < proxies.size(); i += 3) {
        const btVector3 at = Somewhere();
        broadphase.setAabb(proxies[i], at - half, at + half, &dispatcher);
      }
      broadphase.calculateOverlappingPairs(&dispatcher);
    }
  }
  ~Crowd() {
    for (btBroadphaseProxy* p : proxies) broadphase.destroyProxy(p, &dispatcher);
  }
};

using PairIds = std::pair<int, int>;

// Every pair by its proxies' ids, with its spare field marked by its place before the reorder.
std::map<PairIds, int> MarkPairs(OrderedPairCache& cache) {
  std::map<PairIds, int> marks;
  btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    pairs[i].m_internalTmpValue = i + 1;
    marks[{pairs[i].m_pProxy0->getUid(), pairs[i].m_pProxy1->getUid()}] = i + 1;
  }
  return marks;
}

void ExpectSameOrderedPairs(OrderedPairCache& cache, const std::map<PairIds, int>& marks) {
  btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
  ASSERT_EQ(size_t(pairs.size()), marks.size());
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphasePair& pair = pairs[i];
    if (i > 0) {
      EXPECT_LE(pairs[i - 1].m_pProxy0->getUid(), pair.m_pProxy0->getUid()) << "at " << i;
    }
    auto mark = marks.find({pair.m_pProxy0->getUid(), pair.m_pProxy1->getUid()});
    ASSERT_NE(mark, marks.end());
    EXPECT_EQ(pair.m_internalTmpValue, mark->second);
    // Bullet's own lookup finds the pair in its new place, so the chains match its hash (going
    // on with chains that do not would loop).
    ASSERT_EQ(cache.findPair(pair.m_pProxy0, pair.m_pProxy1), &pair);
  }
}

// The pairs whose proxies' boxes overlap, each once; fails on a pair that is there twice.
std::set<PairIds> OverlappingBoxes(OrderedPairCache& cache) {
  std::set<PairIds> all, overlapping;
  const btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    const btBroadphaseProxy& a = *pairs[i].m_pProxy0;
    const btBroadphaseProxy& b = *pairs[i].m_pProxy1;
    EXPECT_TRUE(all.insert({a.getUid(), b.getUid()}).second) << "pair " << a.getUid() << "-" << b.getUid() << " twice";
    if (TestAabbAgainstAabb2(a.m_aabbMin, a.m_aabbMax, b.m_aabbMin, b.m_aabbMax)) overlapping.insert({a.getUid(), b.getUid()});
  }
  return overlapping;
}

TEST(OrderedPairCacheTest, ReorderSortsByFirstProxyAndBulletStillFindsEveryPair) {
  Crowd crowd;
  for (int i = 0; i < 300; ++i) crowd.Add(crowd.Somewhere());
  crowd.broadphase.calculateOverlappingPairs(&crowd.dispatcher);
  crowd.Wander(5);
  ASSERT_GT(crowd.cache.getNumOverlappingPairs(), 500);
  const std::map<PairIds, int> marks = MarkPairs(crowd.cache);

  crowd.cache.Reorder();
  ASSERT_NO_FATAL_FAILURE(ExpectSameOrderedPairs(crowd.cache, marks));

  // Among one proxy's pairs the order stays: their marks still rise.
  const btBroadphasePairArray& pairs = crowd.cache.getOverlappingPairArray();
  for (int i = 1; i < pairs.size(); ++i) {
    if (pairs[i - 1].m_pProxy0 == pairs[i].m_pProxy0) {
      EXPECT_LT(pairs[i - 1].m_internalTmpValue, pairs[i].m_internalTmpValue);
    }
  }

  // The broadphase goes on as it would have: a twin that never reorders, moved alike, has
  // the same pairs of overlapping boxes, and none is there twice. (Pairs whose boxes parted
  // go in a few at a time from a cursor into the array, so those may differ.)
  Crowd twin;
  for (int i = 0; i < 300; ++i) twin.Add(twin.Somewhere());
  twin.broadphase.calculateOverlappingPairs(&twin.dispatcher);
  twin.Wander(5);
  crowd.Wander(5);
  twin.Wander(5);
  EXPECT_EQ(OverlappingBoxes(crowd.cache), OverlappingBoxes(twin.cache));
  const btBroadphasePair first = pairs[0];
  const int count = crowd.cache.getNumOverlappingPairs();
  crowd.cache.addOverlappingPair(first.m_pProxy0, first.m_pProxy1);
  EXPECT_EQ(crowd.cache.getNumOverlappingPairs(), count);
}

TEST(OrderedPairCacheTest, IdsFarApartTakeMoreThanOnePass) {
  Crowd crowd;
  // Early proxies stay while thousands come and go, so the live ids span more than a pass.
  for (int i = 0; i < 100; ++i) crowd.Add(crowd.Somewhere());
  for (int i = 0; i < 5000; ++i) {
    btBroadphaseProxy* p = crowd.Add(btVector3(1000, 0, 0));
    crowd.broadphase.destroyProxy(p, &crowd.dispatcher);
    crowd.proxies.pop_back();
  }
  for (int i = 0; i < 100; ++i) crowd.Add(crowd.Somewhere());
  crowd.Wander(3);
  ASSERT_GT(crowd.proxies.back()->getUid() - crowd.proxies.front()->getUid(), 4096);
  const std::map<PairIds, int> marks = MarkPairs(crowd.cache);
  crowd.cache.Reorder();
  ASSERT_NO_FATAL_FAILURE(ExpectSameOrderedPairs(crowd.cache, marks));
}

TEST(OrderedPairCacheTest, FewPairsAreLeftAlone) {
  Crowd crowd;
  crowd.cache.Reorder();
  EXPECT_EQ(crowd.cache.getNumOverlappingPairs(), 0);
  crowd.Add({0, 0, 0});
  crowd.Add({0.5f, 0, 0});
  crowd.broadphase.calculateOverlappingPairs(&crowd.dispatcher);
  ASSERT_EQ(crowd.cache.getNumOverlappingPairs(), 1);
  crowd.cache.Reorder();
  EXPECT_NE(crowd.cache.findPair(crowd.proxies[0], crowd.proxies[1]), nullptr);
}

}  // namespace
