/*
 * Drives obstacle selection over tables of map sizes, percents and seeds and checks what comes
 * out. Where a map is small enough, the selection by obstacle groups must match a flood fill per
 * candidate, and its free area is also counted by a breadth-first fill written here. The remaining
 * tests pin the candidate count, the tile order, repeatability for a seed, repeated draws above
 * percent 1, and the size and percent checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

#include "runner/TileMap.h"

namespace {

using TileMap::Map;
using TileMap::ObstacleChoice;
using TileMap::Selection;
using TileMap::TileItem;

Map MakeMap(int w, int h, float percent, int seed) {
  Map m;
  m.mapSize = TileItem(w, h);
  m.obstaclePercent = percent;
  m.seed = seed;
  return m;
}

// Counted by a fill of the test's own, so the check does not lean on the code under test.
int ReachableFromCentre(const ObstacleChoice& c, TileItem centre) {
  // A map without tiles has no centre to mark, and the write to `seen` below would be out of
  // range.
  if (c.width == 0 || c.height == 0) return 0;
  std::vector<bool> seen(static_cast<size_t>(c.width * c.height));
  std::deque<TileItem> open{centre};
  // Tiles are marked when they are queued, not when they are taken out, so a tile with several
  // free neighbours is queued and counted once.
  seen[static_cast<size_t>(centre.y * c.width + centre.x)] = true;
  int reached = 0;
  while (!open.empty()) {
    const TileItem t = open.front();
    open.pop_front();
    ++reached;
    const TileItem next[] = {{t.x + 1, t.y}, {t.x - 1, t.y}, {t.x, t.y + 1}, {t.x, t.y - 1}};
    for (const TileItem& n : next) {
      // The bounds are tested first, so IsObstacle is not asked about a tile outside the map.
      if (n.x < 0 || n.y < 0 || n.x >= c.width || n.y >= c.height || c.IsObstacle(n.x, n.y)) continue;
      if (seen[static_cast<size_t>(n.y * c.width + n.x)]) continue;
      seen[static_cast<size_t>(n.y * c.width + n.x)] = true;
      open.push_back(n);
    }
  }
  return reached;
}

// Both strategies see the same map and seed, so they must take the same candidates in the same
// order; comparing the accepted lists checks the order too, while the flags check only the final
// layout.
TEST(TileMapSelection, TheObstacleGroupsDecideExactlyAsTheFloodFill) {
  struct Case {
    int w, h;
  };
  // Corridors, odd and even sides, a map wider than tall and the reverse, the 16x9 screen.
  const Case sizes[] = {{1, 1}, {3, 1}, {1, 7}, {2, 2}, {4, 4}, {5, 5}, {7, 3}, {3, 8}, {16, 9}, {23, 17}};
  const float percents[] = {0.2f, 0.5f, 0.8f, 1.0f, 2.5f};
  const int seeds[] = {0, 1, 42, 1319, -77};
  int lookups = 0;
  for (const Case& s : sizes)
    for (float p : percents)
      for (int seed : seeds) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " percent " << p << " seed " << seed);
        const Map map = MakeMap(s.w, s.h, p, seed);
        const ObstacleChoice fast = TileMap::ChooseObstacles(map, Selection::ObstacleGroups);
        const ObstacleChoice reference = TileMap::ChooseObstacles(map, Selection::FloodFill);
        ASSERT_EQ(fast.accepted, reference.accepted);
        ASSERT_EQ(fast.obstacle, reference.obstacle);
        EXPECT_EQ(fast.rejected, reference.rejected);
        EXPECT_FALSE(fast.IsObstacle(map.MapCenter().x, map.MapCenter().y));
        // The fill counts only the free tiles joined to the centre, so one tile walled off by
        // obstacles would leave it short of FreeTiles.
        EXPECT_EQ(ReachableFromCentre(fast, map.MapCenter()), fast.FreeTiles());
        // Summed over the whole table, because a single small map may be decided without any group
        // lookup.
        lookups += fast.groupLookups;
      }
  // The table reaches the group lookup, not only the eight-neighbour look.
  EXPECT_GT(lookups, 0);
}

TEST(TileMapSelection, LargerMapsAndLongCorridorsKeepOneFreeArea) {
  struct Case {
    int w, h;
    float percent;
    bool reference;  // small enough for the flood fill per candidate
  };
  // At percent 1 each tile is a candidate, so a fill per candidate grows with the square of the
  // tile count: 100000 tiles could mean about 10^10 visits. The large maps therefore rely on the
  // connectivity count alone.
  const Case cases[] = {{40, 30, 0.5f, true}, {40, 30, 1, true}, {1, 300, 1, true}, {300, 1, 1, true},
                        {500, 400, 1, false}, {1, 100000, 1, false}, {3000, 2, 1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " percent " << k.percent);
    const Map map = MakeMap(k.w, k.h, k.percent, 1319);
    const ObstacleChoice fast = TileMap::ChooseObstacles(map, Selection::ObstacleGroups);
    EXPECT_FALSE(fast.accepted.empty());
    EXPECT_EQ(ReachableFromCentre(fast, map.MapCenter()), fast.FreeTiles());
    if (k.reference) {
      EXPECT_EQ(fast.accepted, TileMap::ChooseObstacles(map, Selection::FloodFill).accepted);
    }
  }
}

TEST(TileMapSelection, CountsAndTheCorridorEnds) {
  // 3x1 at percent 1: both ends go, the centre (1, 0) stays, whatever the order.
  for (int seed : {0, 5, 99}) {
    // The centre is (3 / 2, 1 / 2) = (1, 0). All three tiles are candidates and only the centre is
    // refused, which gives 3 candidates, 1 rejected and the two ends as obstacles.
    const Map map = MakeMap(3, 1, 1, seed);
    const ObstacleChoice c = TileMap::ChooseObstacles(map);
    EXPECT_EQ(map.MapCenter(), TileItem(1, 0));
    EXPECT_TRUE(c.IsObstacle(0, 0));
    EXPECT_TRUE(c.IsObstacle(2, 0));
    EXPECT_FALSE(c.IsObstacle(1, 0));
    EXPECT_EQ(c.candidates, 3);
    EXPECT_EQ(c.rejected, 1);
    EXPECT_EQ(TileMap::Picture(c, map), "#C#\n");
  }
  struct Case {
    int w, h;
    float percent;
    int candidates;
  };
  // The count is width * height * percent without its fraction: 16 * 9 * 0.3 = 43.2 gives 43. An
  // empty side, a negative percent and NaN must all give 0.
  const Case cases[] = {{10, 10, 0, 0}, {10, 10, 0.25f, 25}, {16, 9, 0.3f, 43}, {0, 9, 1, 0}, {4, 0, 1, 0},
                        {10, 10, -1, 0}, {10, 10, std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " " << k.percent);
    const Map map = MakeMap(k.w, k.h, k.percent, 3);
    EXPECT_EQ(TileMap::CandidateCount(map), k.candidates);
    const ObstacleChoice c = TileMap::ChooseObstacles(map);
    EXPECT_EQ(c.candidates, k.candidates);
    // No candidate may go uncounted: each one ends up either accepted or rejected.
    EXPECT_EQ(c.candidates, static_cast<int>(c.accepted.size()) + c.rejected);
    if (k.candidates == 0) {
      EXPECT_TRUE(c.accepted.empty());
    }
  }
}

TEST(TileMapSelection, EqualMapsGiveEqualObstaclesAndSeedsDiffer) {
  const ObstacleChoice a = TileMap::ChooseObstacles(MakeMap(20, 12, 0.5f, 8));
  const ObstacleChoice b = TileMap::ChooseObstacles(MakeMap(20, 12, 0.5f, 8));
  const ObstacleChoice other = TileMap::ChooseObstacles(MakeMap(20, 12, 0.5f, 9));
  EXPECT_EQ(a.accepted, b.accepted);
  EXPECT_NE(a.accepted, other.accepted);
}

TEST(TileMapSelection, TheTileOrderIsColumnByColumnShuffledWithTheSeed) {
  const Map map = MakeMap(3, 2, 1, 4);
  const std::vector<TileItem> all = TileMap::AllTiles(map);
  // With a height of 2, tile (x, y) stands at index x * 2 + y, so (2, 1) is the sixth entry.
  const std::vector<TileItem> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
  EXPECT_EQ(all, expected);
  std::vector<TileItem> shuffled = TileMap::ShuffledTiles(map);
  EXPECT_EQ(shuffled, TileMap::ShuffledTiles(map));
  // Sorting by x and then y undoes the shuffle, so equality with the expected list shows that no
  // tile was lost or repeated.
  std::sort(shuffled.begin(), shuffled.end(), [](TileItem l, TileItem r) { return l.x != r.x ? l.x < r.x : l.y < r.y; });
  EXPECT_EQ(shuffled, expected);
}

TEST(TileMapSelection, ASecondDrawNeverTakesBackAnAcceptedObstacle) {
  // Percents above 1 draw every tile again; an obstacle drawn again stays an obstacle, so the
  // flags and the accepted list (one object each) never part.
  for (float percent : {1.0f, 2.0f, 3.0f}) {
    SCOPED_TRACE(percent);
    const Map map = MakeMap(9, 7, percent, 21);
    const ObstacleChoice c = TileMap::ChooseObstacles(map);
    const std::set<std::pair<int, int>> unique = [&] {
      std::set<std::pair<int, int>> s;
      for (const TileItem& t : c.accepted) s.insert({t.x, t.y});
      return s;
    }();
    // The set drops repeated coordinates, so equal sizes mean that no tile was accepted twice.
    EXPECT_EQ(unique.size(), c.accepted.size());
    EXPECT_EQ(std::count(c.obstacle.begin(), c.obstacle.end(), 1), static_cast<long>(c.accepted.size()));
    for (const TileItem& t : c.accepted) EXPECT_TRUE(c.IsObstacle(t.x, t.y));
  }
  // Later rounds only add: the first round's obstacles are a prefix of the longer run.
  const ObstacleChoice one = TileMap::ChooseObstacles(MakeMap(9, 7, 1, 21));
  // On 9x7 tiles, percent 1 asks for 63 candidates and percent 3 for 189, with the same seed
  // behind both.
  const ObstacleChoice three = TileMap::ChooseObstacles(MakeMap(9, 7, 3, 21));
  // This has to stop the test on failure: std::equal below reads as many elements from the longer
  // run as the shorter one holds.
  ASSERT_GE(three.accepted.size(), one.accepted.size());
  EXPECT_TRUE(std::equal(one.accepted.begin(), one.accepted.end(), three.accepted.begin()));
}

TEST(TileMapSelection, BadSizesAndPercentsAreNamed) {
  EXPECT_EQ(TileMap::CheckSize(MakeMap(-1, 3, 0, 0)).Error(), "tile map size -1x3 is negative");
  // 70000 * 70000 is 4900000000, above the 2147483647 that a 32-bit int can hold.
  EXPECT_EQ(TileMap::CheckSize(MakeMap(70000, 70000, 0, 0)).Error(),
            "tile map size 70000x70000 has more tiles than an int counts");
  EXPECT_TRUE(TileMap::CheckSize(MakeMap(0, 0, 0, 0)));
  // Both ends of the range 0 to 1 pass without a warning; only values outside it get one.
  EXPECT_FALSE(TileMap::PercentWarning(MakeMap(2, 2, 1, 0)));
  EXPECT_FALSE(TileMap::PercentWarning(MakeMap(2, 2, 0, 0)));
  EXPECT_TRUE(TileMap::PercentWarning(MakeMap(2, 2, 1.5f, 0)));
  EXPECT_TRUE(TileMap::PercentWarning(MakeMap(2, 2, -0.1f, 0)));
}

TEST(TileMapSelection, TileItemsCompareByBothCoordinates) {
  EXPECT_TRUE(TileItem(2, 3).Equals(TileItem(2, 3)));
  EXPECT_FALSE(TileItem(2, 3).Equals(TileItem(3, 2)));
  EXPECT_FALSE(TileItem(2, 3).Equals(5));
  // Halves are rounded down, so an even side puts the centre just past the middle: 4 gives 2, and
  // 5 gives 2 as well.
  EXPECT_EQ(MakeMap(4, 4, 0, 0).MapCenter(), TileItem(2, 2));
  EXPECT_EQ(MakeMap(5, 3, 0, 0).MapCenter(), TileItem(2, 1));
}

}  // namespace
