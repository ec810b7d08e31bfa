#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Registry.h"
#include "engine/Result.h"

/// The tile map's plain data and its obstacle choice, apart from any scene object, so that the
/// command-line preview, the benchmarks and the generator run the very same selection.
namespace TileMap {

/// [Limit: tiles] The most columns or rows a map in content may have: each tile of a scene's
/// map is an object of its own.
constexpr int kMaxSide = 256;
/// [Limit: tiles] The most tiles of any map, tools included: the tile list, its shuffled copy
/// and the obstacle choice stay within a few tens of megabytes.
constexpr int kMaxTiles = 1 << 22;

/// A tile's column `x` and row `y`.
struct TileItem {
  int x = 0;
  int y = 0;

  TileItem() = default;
  TileItem(int _x, int _y) : x(_x), y(_y) {}

  bool operator==(const TileItem&) const = default;
  /// False for anything that is not a tile item.
  template <class Other>
  bool Equals(const Other& other) const {
    if constexpr (std::is_same_v<Other, TileItem>) return *this == other;
    else return false;
  }

  static void Describe(engine::FieldList<TileItem>& f) {
    f.Field("x", &TileItem::x, engine::Limit::Between(0, kMaxSide));
    f.Field("y", &TileItem::y, engine::Limit::Between(0, kMaxSide));
  }
};

/// One map description.
struct Map {
  /// Columns (`x`) and rows (`y`); in content each at most `kMaxSide`, anywhere at most
  /// `kMaxTiles` tiles.
  TileItem mapSize;
  /// Share of the tiles tried as obstacles. [Limit: 0 .. 1; more draws tiles a second time]
  float obstaclePercent = 0;
  int seed = 0;

  /// (columns / 2, rows / 2), truncated.
  TileItem MapCenter() const { return TileItem(mapSize.x / 2, mapSize.y / 2); }

  static void Describe(engine::FieldList<Map>& f) {
    f.Field("mapSize", &Map::mapSize);
    f.Field("obstaclePercent", &Map::obstaclePercent, engine::Limit::Between(0, 1));
    f.Field("seed", &Map::seed);
  }
};

/// Fails, with the error line, for a map no tile list can be made for (a negative size, or more
/// tiles than `kMaxTiles`).
engine::Result<void> CheckSize(const Map& map);
/// The warning line for a percent outside [0, 1], or nothing.
std::optional<std::string> PercentWarning(const Map& map);

/// Every tile column by column (x outer, y inner): the generator's tile list. The size must pass
/// CheckSize.
std::vector<TileItem> AllTiles(const Map& map);
/// AllTiles shuffled with the map's seed (Common::ShuffleArray, not mixed with entropy).
std::vector<TileItem> ShuffledTiles(const Map& map);
/// Candidates drawn: obstaclePercent × tiles in single precision, truncated; 0 for a percent that
/// is not positive (NaN included), and at most int's largest value.
int CandidateCount(const Map& map);

/// How a candidate is tested before it becomes an obstacle.
enum class Selection {
  /// A breadth-first fill from the centre per candidate: about candidates × tiles visits.
  FloodFill,
  /// The same decisions from the obstacles' own connectivity: 8-connected obstacle groups, the
  /// border one of them, kept in a union-find. A candidate cuts the free tiles when two separate
  /// gaps of its ring of eight belong to one group. Near-linear in the tiles.
  ObstacleGroups,
};

/// The obstacles chosen for a map and what it took.
struct ObstacleChoice {
  int width = 0, height = 0;
  /// One flag per tile, row-major (y × width + x): true where an obstacle stands.
  std::vector<uint8_t> obstacle;
  /// The accepted candidates in the order they were drawn.
  std::vector<TileItem> accepted;
  /// Draws made from the shuffled order (the candidate count).
  int candidates = 0;
  /// Draws not accepted: the centre, a tile that is already an obstacle, a tile that would cut
  /// the free tiles in two.
  int rejected = 0;
  /// Candidates that needed a connectivity test (not the centre, not already an obstacle).
  int tested = 0;
  /// Of those, the ones whose ring has two or more gaps, settled by looking the gaps' groups up
  /// (ObstacleGroups only).
  int groupLookups = 0;

  bool IsObstacle(int x, int y) const { return obstacle[static_cast<size_t>(y) * width + x] != 0; }
  int FreeTiles() const { return width * height - static_cast<int>(accepted.size()); }
};

/// Draws CandidateCount tiles from the shuffled order, cycling it, and accepts each candidate that
/// is not the centre, not already an obstacle, and whose loss leaves every free tile reachable
/// from the centre through orthogonal steps. Both selections make identical choices. The size
/// must pass CheckSize.
ObstacleChoice ChooseObstacles(const Map& map, Selection selection = Selection::ObstacleGroups);

/// The map as text: one line per row from the top (y = rows − 1) down, x from left to right, '#'
/// an obstacle, '.' a free tile, 'C' the centre.
std::string Picture(const ObstacleChoice& choice, const Map& map);

}  // namespace TileMap
