#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <vector>

#include "toolkit/SeededRandom.h"

using Pelmor::SeededRandom;

namespace {

// Reference values worked out by stepping the subtractive algorithm by hand (with 32-bit
// wrap-around), independently of this implementation.
struct SequenceCase {
  int seed;
  std::vector<double> doubles;     // first five NextDouble()
  std::vector<int> below100;       // first ten Next(0, 100)
  std::vector<int> wide;           // first four Next(INT_MIN, INT_MAX): the two-draw path
};

const SequenceCase kSequences[] = {
    {0,
     {0.7262432699679598, 0.8173253595909687, 0.7680226893946634, 0.5581611914365372, 0.2060331540210327},
     {72, 81, 76, 55, 20, 55, 90, 44, 97, 27},
     {-1559595548, 1649316165, 442452828, -1945678310}},
    {1,
     {0.24866858415709278, 0.11074397718102856, 0.46701067987224587, 0.7716041220219825, 0.657518893786482},
     {24, 11, 46, 77, 65, 43, 35, 94, 10, 64},
     {-534011720, -1002897800, 1412011071, 760389091}},
    {42,
     {0.6681064659115423, 0.14090729837348093, 0.12551828945312568, 0.5227642760252413, 0.16843422416990353},
     {66, 14, 12, 52, 16, 26, 72, 51, 17, 76},
     {1434747709, -269548476, -361709744, 1555655116}},
    // A negative seed is used by its absolute value.
    {-1,
     {0.24866858415709278, 0.11074397718102856, 0.46701067987224587, 0.7716041220219825, 0.657518893786482},
     {24, 11, 46, 77, 65, 43, 35, 94, 10, 64},
     {-534011720, -1002897800, 1412011071, 760389091}},
    // The smallest int maps to the largest; both take the initialisation through wrap-around.
    {INT_MIN,
     {0.7262432699679598, 0.8173253595909687, 0.7680226921886312, 0.5581611914365372, 0.2060331540210327},
     {72, 81, 76, 55, 20, 55, 90, 44, 97, 27},
     {-1559595548, 1649316171, 442452828, -1945678310}},
    {INT_MAX,
     {0.7262432699679598, 0.8173253595909687, 0.7680226921886312, 0.5581611914365372, 0.2060331540210327},
     {72, 81, 76, 55, 20, 55, 90, 44, 97, 27},
     {-1559595548, 1649316171, 442452828, -1945678310}},
    // The level controller's initial generator.
    {1319,
     {0.8052326854342747, 0.8364819608798633, 0.7331821293258957, 0.08938663363893826, 0.7157239046486672},
     {80, 83, 73, 8, 71, 23, 89, 16, 15, 65},
     {-1729224026, -1574496635, 1537005380, 1917297419}},
    // Seeds around the seed constant: the first value of the table is 0, then negative.
    {161803398,
     {0.7632625902831845, 0.1798596084955426, 0.7884871702587638, 0.005964376500791114, 0.04862657471030325},
     {76, 17, 78, 0, 4, 18, 7, 54, 49, 88},
     {-1639093933, 1693263303, -104424776, 155682086}},
    {161803399,
     {0.2856879044723175, 0.47327822608560244, 0.4874751607363462, 0.21940730708623646, 0.5001123144757526},
     {28, 47, 48, 21, 50, 5, 52, 4, 61, 25},
     {613510102, -1046844938, -1073983019, 1117876517}},
};

}  // namespace

TEST(SeededRandom, KnownSequences) {
  for (const SequenceCase& c : kSequences) {
    SCOPED_TRACE(c.seed);
    SeededRandom doubles(c.seed);
    for (double expected : c.doubles) EXPECT_EQ(doubles.NextDouble(), expected);
    SeededRandom ints(c.seed);
    for (int expected : c.below100) EXPECT_EQ(ints.Next(0, 100), expected);
    SeededRandom wide(c.seed);
    for (int expected : c.wide) EXPECT_EQ(wide.Next(INT_MIN, INT_MAX), expected);
  }
}

TEST(SeededRandom, EqualRangeYieldsMinAndStillConsumesADraw) {
  SeededRandom g(42);
  EXPECT_EQ(g.Next(5, 5), 5);
  EXPECT_EQ(g.Next(0, 100), 14);  // the second value of seed 42's sequence
  EXPECT_EQ(g.Next(INT_MIN, INT_MIN), INT_MIN);
}

TEST(SeededRandom, MinGreaterThanMaxThrows) {
  SeededRandom g(1);
  EXPECT_THROW(g.Next(1, 0), std::out_of_range);
  EXPECT_THROW(g.Next(INT_MAX, INT_MIN), std::out_of_range);
  // A refused call draws nothing.
  EXPECT_EQ(g.Next(0, 100), 24);
}

TEST(SeededRandom, DrawsStayInTheirRanges) {
  struct Range { int min, max; };
  const Range ranges[] = {{0, 1}, {-3, 4}, {INT_MAX - 1, INT_MAX}, {INT_MIN, INT_MIN + 2},
                          {-1, INT_MAX}, {INT_MIN, 0}, {INT_MIN, INT_MAX}};
  SeededRandom g(7);
  for (const Range& r : ranges) {
    SCOPED_TRACE(testing::Message() << r.min << ".." << r.max);
    for (int i = 0; i < 2000; ++i) {
      const int v = g.Next(r.min, r.max);
      ASSERT_GE(v, r.min);
      ASSERT_LT(v, r.max);
    }
  }
  for (int i = 0; i < 2000; ++i) {
    const double d = g.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
}

TEST(SeededRandom, UnseededConstructionsDiffer) {
  // Eight in a row: equal first draws from each would mean a repeated seed.
  std::vector<std::vector<double>> firsts;
  for (int i = 0; i < 8; ++i) {
    SeededRandom g;
    firsts.push_back({g.NextDouble(), g.NextDouble(), g.NextDouble()});
  }
  for (size_t a = 0; a < firsts.size(); ++a)
    for (size_t b = a + 1; b < firsts.size(); ++b) EXPECT_NE(firsts[a], firsts[b]);
}
