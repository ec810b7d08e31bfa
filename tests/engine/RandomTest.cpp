/*
 * Checks a shared seeded random generator: that a seed repeats its sequence, where integer and
 * float ranges begin and end, and how evenly values and points in the ball are spread. The fixture
 * seeds before each of its tests, so the statistical margins judge the same draws on each run and
 * cannot fail by chance now and then. The ordering test at the end stands outside the fixture and
 * seeds for itself, because it replays one seed twice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include "engine/Random.h"

using engine::Random;

namespace {

class RandomTest : public testing::Test {
 protected:
  void SetUp() override { Random::Seed(20240601u); }
};

}  // namespace

TEST_F(RandomTest, SameSeedSameSequence) {
  std::vector<float> first;
  // Each element mixes a float draw and an int draw, so both overloads have to repeat for the
  // sequences to match.
  for (int i = 0; i < 50; ++i) first.push_back(Random::Range(-5.0f, 5.0f) + static_cast<float>(Random::Range(0, 1000)));
  Random::Seed(20240601u);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(first[static_cast<size_t>(i)], Random::Range(-5.0f, 5.0f) + static_cast<float>(Random::Range(0, 1000)));
  Random::Seed(20240602u);
  std::vector<float> other;
  for (int i = 0; i < 50; ++i) other.push_back(Random::Range(-5.0f, 5.0f) + static_cast<float>(Random::Range(0, 1000)));
  EXPECT_NE(first, other);
}

TEST_F(RandomTest, IntRangeExcludesUpperBound) {
  struct Case { int a, b; };
  // Two cases lie against the ends of int, where careless arithmetic on the bounds would overflow.
  const Case cases[] = {{0, 1}, {0, 6}, {-3, 3}, {INT_MIN, INT_MIN + 3}, {INT_MAX - 3, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
    std::set<int> seen;
    for (int i = 0; i < 3000; ++i) {
      const int v = Random::Range(c.a, c.b);
      ASSERT_GE(v, c.a);
      ASSERT_LT(v, c.b);
      seen.insert(v);
    }
    // Small spans: every value shows up.
    const long long span = static_cast<long long>(c.b) - c.a;
    // The listed spans run from 1 to 6, and 3000 draws over six values make a missing one
    // practically impossible.
    if (span <= 6) {
      EXPECT_EQ(static_cast<long long>(seen.size()), span);
    }
  }
  for (int i = 0; i < 3000; ++i) {
    // The span here is 2^32 - 1, too wide for an int. Only the upper bound is checked, since no
    // int is below INT_MIN.
    const int v = Random::Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
  }
}

TEST_F(RandomTest, IntRangeEqualBoundsYieldsThem) {
  // Equal bounds leave a half-open range empty, so the bound itself is the agreed answer.
  EXPECT_EQ(Random::Range(4, 4), 4);
  EXPECT_EQ(Random::Range(INT_MIN, INT_MIN), INT_MIN);
}

TEST_F(RandomTest, IntRangeReversedIncludesFirstExcludesSecond) {
  std::set<int> seen;
  // The first argument stays the included one even when it is larger: 3, 2 and 1 come up, 0 does
  // not.
  for (int i = 0; i < 3000; ++i) seen.insert(Random::Range(3, 0));
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST_F(RandomTest, FloatRangeIncludesBothBounds) {
  for (int i = 0; i < 5000; ++i) {
    const float v = Random::Range(-2.5f, 7.0f);
    ASSERT_GE(v, -2.5f);
    ASSERT_LE(v, 7.0f);
    const float r = Random::Range(7.0f, -2.5f);
    ASSERT_GE(r, -2.5f);
    ASSERT_LE(r, 7.0f);
    const float u = Random::Value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
}

TEST_F(RandomTest, ValueSpreadsOverTheUnitInterval) {
  int buckets[10] = {};
  constexpr int kDraws = 20000;
  // A draw of exactly 1.0 would give index 10, past the array; the min puts it in the last bucket.
  for (int i = 0; i < kDraws; ++i) ++buckets[std::min(9, static_cast<int>(Random::Value() * 10.0f))];
  for (int b : buckets) {
    // Evaluated left to right in ints: 2000 draws are expected per bucket, and 1600 to 2400 are
    // the exclusive limits.
    EXPECT_GT(b, kDraws / 10 * 8 / 10);
    EXPECT_LT(b, kDraws / 10 * 12 / 10);
  }
}

TEST_F(RandomTest, InsideUnitSphereIsUniformInTheBall) {
  constexpr int kDraws = 20000;
  int inner = 0;  // inside radius 0.5: one eighth of the volume
  int positiveX = 0;
  for (int i = 0; i < kDraws; ++i) {
    const glm::vec3 p = Random::InsideUnitSphere();
    const float len2 = p.x * p.x + p.y * p.y + p.z * p.z;
    ASSERT_LE(len2, 1.0f);
    if (len2 <= 0.25f) ++inner;
    if (p.x > 0.0f) ++positiveX;
  }
  // 0.5 cubed is 0.125. Points spread evenly by radius instead of by volume would put about half
  // of them in here.
  EXPECT_NEAR(static_cast<double>(inner) / kDraws, 0.125, 0.015);
  EXPECT_NEAR(static_cast<double>(positiveX) / kDraws, 0.5, 0.03);
}

namespace {

// A seeded run must play the same game whichever compiler built it: the point's coordinates
// are drawn x, then y, then z, never in an order a compiler picks.
TEST(RandomOrder, InsideUnitSphereDrawsItsCoordinatesInOrder) {
  for (uint32_t seed : {1u, 7u, 20240601u}) {
    SCOPED_TRACE(seed);
    engine::Random::Seed(seed);
    glm::vec3 expected;
    // A point outside the ball is thrown away whole, so each rejection uses up three draws. The
    // loop must consume draws exactly as InsideUnitSphere does, or the comparison below fails.
    do {
      expected.x = engine::Random::Range(-1.0f, 1.0f);
      expected.y = engine::Random::Range(-1.0f, 1.0f);
      expected.z = engine::Random::Range(-1.0f, 1.0f);
    } while (expected.x * expected.x + expected.y * expected.y + expected.z * expected.z > 1.0f);
    engine::Random::Seed(seed);
    EXPECT_EQ(engine::Random::InsideUnitSphere(), expected);
  }
}

}  // namespace
