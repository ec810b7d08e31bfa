#include "runner/TileMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "toolkit/Common.h"

namespace TileMap {

engine::Result<void> CheckSize(const Map& map) {
  const TileItem s = map.mapSize;
  const std::string size = "tile map size " + std::to_string(s.x) + "x" + std::to_string(s.y);
  if (s.x < 0 || s.y < 0) return engine::Failure{size + " is negative"};
  if (static_cast<int64_t>(s.x) * s.y > std::numeric_limits<int>::max())
    return engine::Failure{size + " has more tiles than an int counts"};
  if (static_cast<int64_t>(s.x) * s.y > kMaxTiles)
    return engine::Failure{size + " has more than " + std::to_string(kMaxTiles) + " tiles"};
  return {};
}

std::optional<std::string> PercentWarning(const Map& map) {
  if (map.obstaclePercent >= 0 && map.obstaclePercent <= 1) return std::nullopt;
  std::ostringstream text;
  text << "tile map obstacle percent " << map.obstaclePercent
       << " is outside [0, 1]: tiles are drawn again once every tile has been tried";
  return text.str();
}

std::vector<TileItem> AllTiles(const Map& map) {
  std::vector<TileItem> tiles;
  tiles.reserve(static_cast<size_t>(map.mapSize.x) * static_cast<size_t>(map.mapSize.y));
  for (int x = 0; x < map.mapSize.x; ++x)
    for (int y = 0; y < map.mapSize.y; ++y) tiles.emplace_back(x, y);
  return tiles;
}

std::vector<TileItem> ShuffledTiles(const Map& map) {
  std::vector<TileItem> tiles = AllTiles(map);
  Helper::Common::ShuffleArray(tiles, map.seed);
  return tiles;
}

int CandidateCount(const Map& map) {
  const float n = map.obstaclePercent * static_cast<float>(map.mapSize.x * map.mapSize.y);
  if (!(n > 0)) return 0;
  if (n >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(n);
}

namespace {

/// The reference test: a full fill from the centre for every candidate.
class FloodFill {
 public:
  FloodFill(int width, int height, TileItem center, std::vector<uint8_t>& obstacle)
      : w_(width), h_(height), center_(center.y * width + center.x), obstacle_(obstacle),
        seen_(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

  /// `c` is flagged while the fill runs.
  bool Allows(int c, int obstaclesAfter) {
    obstacle_[static_cast<size_t>(c)] = 1;
    if (++epoch_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      epoch_ = 1;
    }
    fill_.clear();
    fill_.push_back(center_);
    seen_[static_cast<size_t>(center_)] = epoch_;
    int reached = 1;
    const auto visit = [&](int n) {
      if (obstacle_[static_cast<size_t>(n)] || seen_[static_cast<size_t>(n)] == epoch_) return;
      seen_[static_cast<size_t>(n)] = epoch_;
      fill_.push_back(n);
      ++reached;
    };
    for (size_t head = 0; head < fill_.size(); ++head) {
      const int t = fill_[head];
      const int x = t % w_, y = t / w_;
      if (x + 1 < w_) visit(t + 1);
      if (x > 0) visit(t - 1);
      if (y + 1 < h_) visit(t + w_);
      if (y > 0) visit(t - w_);
    }
    obstacle_[static_cast<size_t>(c)] = 0;
    return w_ * h_ - obstaclesAfter == reached;
  }

 private:
  int w_, h_, center_;
  std::vector<uint8_t>& obstacle_;
  std::vector<uint32_t> seen_;
  uint32_t epoch_ = 0;
  std::vector<int> fill_;
};

/// The obstacles' 8-connected groups, everything outside the grid one more group (the border).
/// Free tiles (4-connected) and obstacles (8-connected) are each other's complement, so an
/// obstacle cuts the free tiles in two exactly when it closes a loop of obstacles: when it
/// touches one group through two separate gaps of its ring. Obstacles are only ever added, so
/// the groups only merge, which a union-find keeps in near-constant time per tile.
class ObstacleGroups {
 public:
  ObstacleGroups(int width, int height, std::vector<uint8_t>& obstacle)
      : w_(width), h_(height), border_(width * height), obstacle_(obstacle),
        parent_(static_cast<size_t>(border_) + 1), rank_(static_cast<size_t>(border_) + 1, 0) {
    for (size_t i = 0; i < parent_.size(); ++i) parent_[i] = static_cast<int>(i);
  }

  /// Makes the free tile (x, y) an obstacle when the free tiles, connected now, stay connected
  /// without it; returns whether it did.
  bool TryAdd(int x, int y, int& lookups) {
    // The ring clockwise from north; even places are the orthogonal sides. A blocked place holds
    // a tile of the group it belongs to (the border for a place outside), a free one -1.
    int ring[8];
    int start = -1;
    for (int i = 0; i < 8; ++i) {
      ring[i] = Blocked(x + kDx[i], y + kDy[i]);
      if (ring[i] >= 0 && start < 0) start = i;
    }
    const int c = y * w_ + x;
    // Eight free tiles around join all four sides. Nothing to join either: a lone obstacle.
    if (start < 0) return Accept(c);
    // Only free runs that hold a side reach `c`; the blocked places between two such runs are one
    // gap, and all of one group: consecutive places touch, and across a free corner the two
    // sides beside it touch diagonally. The first blocked place after each such run stands for
    // the gap it opens.
    int gaps[4];
    int k = 0;
    bool runHasSide = false;
    for (int j = 1; j <= 8; ++j) {
      const int i = (start + j) % 8;
      if (ring[i] < 0) {
        runHasSide |= i % 2 == 0;
      } else if (runHasSide) {
        gaps[k++] = ring[i];
        runHasSide = false;
      }
    }
    // One gap: its group takes `c` without looking up the root. `c` hangs beside its neighbour,
    // no deeper in the tree, and the neighbour's entry is at hand (Prefetch).
    if (k <= 1) {
      parent_[static_cast<size_t>(c)] = parent_[static_cast<size_t>(ring[start])];
      return Accept(c);
    }
    ++lookups;
    int roots[4];
    for (int g = 0; g < k; ++g) {
      roots[g] = Find(gaps[g]);
      for (int h = 0; h < g; ++h)
        if (roots[h] == roots[g]) return false;
    }
    int top = roots[0];
    for (int g = 1; g < k; ++g) top = Union(top, roots[g]);
    parent_[static_cast<size_t>(c)] = top;
    return Accept(c);
  }

  /// Asks for the memory TryAdd(x, y) reads, ahead of time: the grid's order is random, so
  /// every candidate's rows are a miss on a large map.
  void Prefetch(int x, int y) const {
    const size_t t = static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x);
    const size_t w = static_cast<size_t>(w_);
    for (const size_t row : {t, t >= w ? t - w : t, t + w < static_cast<size_t>(border_) ? t + w : t}) {
      __builtin_prefetch(obstacle_.data() + row);
      __builtin_prefetch(parent_.data() + row);
    }
  }

 private:
  static constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  static constexpr int kDy[8] = {1, 1, 0, -1, -1, -1, 0, 1};

  bool Accept(int c) {
    obstacle_[static_cast<size_t>(c)] = 1;
    return true;
  }

  int Blocked(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return border_;
    const int t = y * w_ + x;
    return obstacle_[static_cast<size_t>(t)] ? t : -1;
  }

  // Finds run only for rings of two gaps or more; most obstacles join a group through one.
  int Find(int t) {
    while (parent_[static_cast<size_t>(t)] != t) {
      int& up = parent_[static_cast<size_t>(t)];
      up = parent_[static_cast<size_t>(up)];
      t = up;
    }
    return t;
  }

  /// Union by rank of two roots; returns the root of both.
  int Union(int a, int b) {
    uint8_t& ra = rank_[static_cast<size_t>(a)];
    uint8_t& rb = rank_[static_cast<size_t>(b)];
    if (ra < rb) {
      parent_[static_cast<size_t>(a)] = b;
      return b;
    }
    parent_[static_cast<size_t>(b)] = a;
    if (ra == rb) ++ra;
    return a;
  }

  int w_, h_, border_;
  std::vector<uint8_t>& obstacle_;
  std::vector<int> parent_;
  std::vector<uint8_t> rank_;
};

}  // namespace

ObstacleChoice ChooseObstacles(const Map& map, Selection selection) {
  ObstacleChoice out;
  out.width = map.mapSize.x;
  out.height = map.mapSize.y;
  const int count = out.width * out.height;
  out.obstacle.assign(static_cast<size_t>(count), 0);
  out.candidates = CandidateCount(map);
  if (count == 0 || out.candidates == 0) {
    out.rejected = out.candidates;
    return out;
  }
  const std::vector<TileItem> order = ShuffledTiles(map);
  const TileItem center = map.MapCenter();
  std::optional<FloodFill> fill;
  std::optional<ObstacleGroups> groups;
  if (selection == Selection::FloodFill) fill.emplace(out.width, out.height, center, out.obstacle);
  else groups.emplace(out.width, out.height, out.obstacle);
  // How many candidates ahead the obstacle groups ask for their memory.
  constexpr int kAhead = 32;
  int sinceChange = 0;
  for (int i = 0; i < out.candidates; ++i) {
    // A whole round of the order without a change: every later draw repeats a decision.
    if (sinceChange >= count) break;
    ++sinceChange;
    if (groups) {
      const TileItem next = order[static_cast<size_t>((i + kAhead) % count)];
      groups->Prefetch(next.x, next.y);
    }
    const TileItem c = order[static_cast<size_t>(i % count)];
    const int index = c.y * out.width + c.x;
    if (c == center || out.obstacle[static_cast<size_t>(index)]) continue;
    ++out.tested;
    if (fill) {
      if (!fill->Allows(index, static_cast<int>(out.accepted.size()) + 1)) continue;
      out.obstacle[static_cast<size_t>(index)] = 1;
    } else if (!groups->TryAdd(c.x, c.y, out.groupLookups)) {
      continue;
    }
    out.accepted.push_back(c);
    sinceChange = 0;
  }
  out.rejected = out.candidates - static_cast<int>(out.accepted.size());
  return out;
}

std::string Picture(const ObstacleChoice& choice, const Map& map) {
  const TileItem center = map.MapCenter();
  std::string text;
  text.reserve(static_cast<size_t>(choice.width + 1) * static_cast<size_t>(choice.height));
  for (int y = choice.height - 1; y >= 0; --y) {
    for (int x = 0; x < choice.width; ++x)
      text += TileItem(x, y) == center ? 'C' : choice.IsObstacle(x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}

}  // namespace TileMap
