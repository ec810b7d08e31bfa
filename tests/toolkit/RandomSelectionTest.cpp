/*
 * Covers the random selection helpers: shuffles, picks from part of a list, filtered picks and
 * random floats. Some take a seed and must give fixed results, others draw from engine::Random,
 * which the fixture seeds before each test. Exact values are compared where the seed decides the
 * result; elsewhere many draws are gathered and checked as a set or against bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "toolkit/Common.h"
#include "toolkit/PelmorExtensions.h"

using Helper::Common;
using Pelmor::PelmorExtensions;

namespace {

class RandomSelectionTest : public testing::Test {
 protected:
  void SetUp() override { engine::Random::Seed(77u); }

  // Gives count consecutive numbers from first, so Iota(2, 8) is 2 to 9.
  static std::vector<int> Iota(int first, int count) {
    std::vector<int> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), first);
    return v;
  }
};

}  // namespace

// Orders worked out by hand from the subtractive generator: one Next(i, n) per i = 0 .. n-2.
TEST_F(RandomSelectionTest, ShuffleGivesTheKnownOrders) {
  struct Case { int seed; std::vector<int> input, expected; };
  // The expected orders fit swapping slot i with the drawn slot. For seed 10 on 0 to 9, a draw of
  // 9 at i = 0 puts 9 first and 0 last; a draw of 7 at i = 1 then puts 7 second and 1 in slot 7,
  // from where i = 3 picks it up.
  const Case cases[] = {
      {10, Iota(0, 10), {9, 7, 8, 1, 2, 6, 3, 4, 5, 0}},
      {11, Iota(0, 10), {4, 1, 5, 9, 2, 0, 3, 6, 8, 7}},
      {10, Iota(2, 8), {9, 8, 3, 4, 5, 7, 6, 2}},
      {11, Iota(2, 8), {5, 3, 6, 9, 4, 7, 2, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    std::vector<int> a = c.input;
    EXPECT_EQ(PelmorExtensions::Shuffle(a, c.seed), c.expected);
    // A fresh copy, because the first shuffle has already reordered a. Both helpers must make the
    // same draws in the same order to agree.
    std::vector<int> b = c.input;
    EXPECT_EQ(Common::ShuffleArray(b, c.seed), c.expected);
  }
  std::vector<int> defaults = Iota(0, 10);
  // Without a seed argument the order is still fixed, so the default seed is part of the behaviour
  // callers see.
  EXPECT_EQ(PelmorExtensions::Shuffle(defaults), (std::vector<int>{7, 8, 0, 2, 5, 9, 6, 3, 4, 1}));
}

TEST_F(RandomSelectionTest, ShuffleWorksInPlaceOnTheGivenArray) {
  std::array<std::string, 4> names{"a", "b", "c", "d"};
  auto& result = PelmorExtensions::Shuffle(names, 3);
  EXPECT_EQ(&result, &names);
  std::vector<int> empty;
  EXPECT_TRUE(PelmorExtensions::Shuffle(empty, 5).empty());
  std::vector<int> one{42};
  EXPECT_EQ(Common::ShuffleArray(one, 5, true), std::vector<int>{42});
}

TEST_F(RandomSelectionTest, MixedShuffleIgnoresTheSeed) {
  const std::vector<int> input = Iota(0, 12);
  std::vector<int> seeded = input;
  PelmorExtensions::Shuffle(seeded, 10);
  // Twelve elements: a mixed shuffle matching the seed-10 order by chance is a 1 in 12! event.
  for (int i = 0; i < 3; ++i) {
    std::vector<int> mixed = input;
    PelmorExtensions::Shuffle(mixed, 10, true);
    EXPECT_NE(mixed, seeded);
    // Sorting undoes the order, so equality with the input shows that no element was lost or
    // doubled.
    std::sort(mixed.begin(), mixed.end());
    EXPECT_EQ(mixed, input);
  }
}

TEST_F(RandomSelectionTest, RandPicksFromStartToTheEnd) {
  const std::vector<int> one{5};
  EXPECT_EQ(PelmorExtensions::Rand(one), 5);
  const std::vector<int> list{10, 11, 12, 13, 14};
  std::set<int> fromTwo;
  for (int i = 0; i < 500; ++i) {
    // Index 4 is the last of five, which leaves one candidate.
    EXPECT_EQ(PelmorExtensions::Rand(list, 4), 14);
    fromTwo.insert(PelmorExtensions::Rand(list, 2));
  }
  EXPECT_EQ(fromTwo, (std::set<int>{12, 13, 14}));
}

TEST_F(RandomSelectionTest, RandWithoutAnIndexThrowsOutOfRange) {
  const std::vector<int> empty;
  const std::vector<int> list{1, 2, 3};
  EXPECT_THROW(PelmorExtensions::Rand(empty), std::out_of_range);
  // A start equal to the size already leaves nothing to pick from.
  EXPECT_THROW(PelmorExtensions::Rand(list, 3), std::out_of_range);
  EXPECT_THROW(PelmorExtensions::Rand(list, 9), std::out_of_range);
  EXPECT_THROW(PelmorExtensions::RandToEnd(empty), std::out_of_range);
  EXPECT_THROW(PelmorExtensions::RandToEnd(empty, 4), std::out_of_range);
}

TEST_F(RandomSelectionTest, RandToEndPicksAmongTheFirstElements) {
  const std::vector<int> six{0, 1, 2, 3, 4, 5};
  std::set<int> all, firstThree;
  for (int i = 0; i < 1000; ++i) {
    // A limit beyond the size is cut to the size, so all six elements can come up. Left out, as in
    // the third call, the limit covers just the first element.
    all.insert(PelmorExtensions::RandToEnd(six, 100));
    firstThree.insert(PelmorExtensions::RandToEnd(six, 3));
    EXPECT_EQ(PelmorExtensions::RandToEnd(six), 0);
  }
  EXPECT_EQ(all, (std::set<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(firstThree, (std::set<int>{0, 1, 2}));
}

TEST_F(RandomSelectionTest, RandReturnsTheElementItself) {
  std::vector<std::string> words{"only"};
  // Rand hands back a reference into the list, so the append changes the stored string and not a
  // copy.
  PelmorExtensions::Rand(words) += "!";
  EXPECT_EQ(words[0], "only!");
}

TEST_F(RandomSelectionTest, RandWithOutFiltersInOrder) {
  const std::vector<int> list{3, 1, 3, 2, 5, 1};
  EXPECT_EQ(PelmorExtensions::RandWithOut(list, std::vector<int>{}), list);
  EXPECT_TRUE(PelmorExtensions::RandWithOut(list, list).empty());
  // Both 1s go, while the repeated 1 and the absent 4 in the exclusion list make no difference.
  // Repeated values that stay, here the two 3s, are not merged.
  EXPECT_EQ(PelmorExtensions::RandWithOut(list, std::vector<int>{1, 1, 4}), (std::vector<int>{3, 3, 2, 5}));
  // Objects compare by identity when the elements are handles.
  int a = 0, b = 0, c = 0;
  const std::vector<int*> objects{&a, &b, &c};
  EXPECT_EQ(PelmorExtensions::RandWithOut(objects, std::vector<int*>{&b}), (std::vector<int*>{&a, &c}));
}

TEST_F(RandomSelectionTest, RandWhereDrawsWhatRandDrawsFromTheKeptList) {
  const std::vector<int> list{3, 1, 3, 2, 5, 1, 4, 3};
  struct Case {
    const char* what;
    bool (*keep)(const int&);
  };
  const Case cases[] = {
      {"all", [](const int&) { return true; }},
      {"one", [](const int& v) { return v == 5; }},
      {"odd", [](const int& v) { return v % 2 == 1; }},
      {"last only", [](const int& v) { return v == 4; }},
  };
  for (const Case& c : cases) {
    // Duplicates and order are kept because the pick is by position: "odd" leaves 3, 1, 3, 5, 1,
    // 3, six candidates with 3 three times as likely as 5.
    std::vector<int> kept;
    for (int v : list)
      if (c.keep(v)) kept.push_back(v);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      engine::Random::Seed(seed);
      const int expected = PelmorExtensions::Rand(kept);
      // One more draw after the pick exposes the generator's state. If RandWhere drew once per
      // element, say, the pick might still match but this number would drift.
      const int afterExpected = engine::Random::Range(0, 1000);
      engine::Random::Seed(seed);
      EXPECT_EQ(PelmorExtensions::RandWhere(list, c.keep), expected) << c.what << ", seed " << seed;
      EXPECT_EQ(engine::Random::Range(0, 1000), afterExpected) << c.what << ": one draw, as Rand makes";
    }
  }
  EXPECT_THROW(PelmorExtensions::RandWhere(list, [](const int&) { return false; }), std::out_of_range);
}

TEST_F(RandomSelectionTest, RandomBetweenIncludesBothEnds) {
  EXPECT_EQ(PelmorExtensions::RandomBetween({2.0f, 2.0f}), 2.0f);
  for (int i = 0; i < 1000; ++i) {
    const float v = PelmorExtensions::RandomBetween({1.5f, 3.0f});
    ASSERT_GE(v, 1.5f);
    ASSERT_LE(v, 3.0f);
  }
}

TEST_F(RandomSelectionTest, RandomSeedRepeatsForASeedAndVariesWithout) {
  // Worked out from the first draw of seed 7 with the span in single precision.
  EXPECT_EQ(Common::RandomSeed(0.0f, 1.0f, 7), 0.38322046399116516f);
  // The same call again must not carry on from the first one's generator state.
  EXPECT_EQ(Common::RandomSeed(0.0f, 1.0f, 7), 0.38322046399116516f);
  // The same first draw stretched over the span: 0.38322 x 7.75 - 2.25 is about 0.71996.
  EXPECT_EQ(Common::RandomSeed(-2.25f, 5.5f, 7), 0.7199585437774658f);
  std::set<float> unseeded;
  for (int i = 0; i < 5; ++i) {
    const float v = Common::RandomSeed(0.0f, 1.0f);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
    unseeded.insert(v);
  }
  // Single values may coincide, so it is enough that the five are not all alike.
  EXPECT_GT(unseeded.size(), 1u);
}
