#include "runner/TileMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "toolkit/Common.h"

namespace TileMap {

std::optional<std::string> SizeError(const Map& map) {
  const TileItem s = map.mapSize;
  if (s.x < 0 || s.y < 0)
    return "tile map size " + std::to_string(s.x) + "x" + std::to_string(s.y) + " is negative";
  if (static_cast<int64_t>(s.x) * s.y > std::numeric_limits<int>::max())
    return "tile map size " + std::to_string(s.x) + "x" + std::to_string(s.y) + " has more tiles than an int counts";
  if (static_cast<int64_t>(s.x) * s.y > kMaxTiles)
    return "tile map size " + std::to_string(s.x) + "x" + std::to_string(s.y) + " has more than " +
           std::to_string(kMaxTiles) + " tiles";
  return std::nullopt;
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

/// The free area of one map while obstacles are chosen, with the buffers its tests reuse.
class FreeArea {
 public:
  FreeArea(int width, int height, TileItem center, std::vector<uint8_t>& obstacle)
      : w_(width), h_(height), center_(center.y * width + center.x), obstacle_(obstacle) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    seen_.assign(count, 0);
    owner_.assign(count, 0);
  }

  /// The fill from the centre, run in full for every candidate. `c` is flagged while it runs.
  bool FloodFillAllows(int c, int obstaclesAfter) {
    obstacle_[static_cast<size_t>(c)] = 1;
    NextEpoch();
    fill_.clear();
    fill_.push_back(center_);
    seen_[static_cast<size_t>(center_)] = epoch_;
    int reached = 1;
    for (size_t head = 0; head < fill_.size(); ++head) {
      const int t = fill_[head];
      ForFreeNeighbours(t, [&](int n) {
        if (seen_[static_cast<size_t>(n)] == epoch_) return;
        seen_[static_cast<size_t>(n)] = epoch_;
        fill_.push_back(n);
        ++reached;
      });
    }
    obstacle_[static_cast<size_t>(c)] = 0;
    return w_ * h_ - obstaclesAfter == reached;
  }

  /// Whether the free tiles, connected now, stay connected without `c`.
  bool CutTileAllows(int c, int& exactSearches) {
    static constexpr int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int dy[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    const int cx = c % w_, cy = c / w_;
    bool free[8];
    int start = -1;
    for (int i = 0; i < 8; ++i) {
      free[i] = IsFree(cx + dx[i], cy + dy[i]);
      if (!free[i] && start < 0) start = i;
    }
    if (start < 0) return true;  // a ring of eight free tiles joins all four sides
    // Free runs around the ring; each that holds a side is one way in. One way in: c is no cut.
    int sides[4];
    int k = 0;
    bool runHasSide = false;
    for (int j = 1; j <= 8; ++j) {
      const int i = (start + j) % 8;
      if (!free[i]) {
        runHasSide = false;
        continue;
      }
      if (i % 2 == 0 && !runHasSide) {
        sides[k++] = (cy + dy[i]) * w_ + cx + dx[i];
        runHasSide = true;
      }
    }
    if (k <= 1) return true;
    ++exactSearches;
    obstacle_[static_cast<size_t>(c)] = 1;
    const bool joined = SidesJoin(sides, k);
    obstacle_[static_cast<size_t>(c)] = 0;
    return joined;
  }

 private:
  bool IsFree(int x, int y) const {
    return x >= 0 && y >= 0 && x < w_ && y < h_ && !obstacle_[static_cast<size_t>(y) * w_ + x];
  }

  template <class F>
  void ForFreeNeighbours(int t, F&& visit) const {
    const int x = t % w_, y = t / w_;
    if (x + 1 < w_ && !obstacle_[static_cast<size_t>(t + 1)]) visit(t + 1);
    if (x > 0 && !obstacle_[static_cast<size_t>(t - 1)]) visit(t - 1);
    if (y + 1 < h_ && !obstacle_[static_cast<size_t>(t + w_)]) visit(t + w_);
    if (y > 0 && !obstacle_[static_cast<size_t>(t - w_)]) visit(t - w_);
  }

  void NextEpoch() {
    if (++epoch_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      epoch_ = 1;
    }
  }

  /// Searches from every side in turn, one tile each; searches that meet join. All joined: the
  /// sides are connected. A search (joined or not) that runs dry first has closed a part off,
  /// and the smallest part is found at the cost of a few times its size.
  bool SidesJoin(const int* sides, int k) {
    NextEpoch();
    int group[4];
    for (int s = 0; s < k; ++s) {
      group[s] = s;
      queue_[s].clear();
      head_[s] = 0;
      queue_[s].push_back(sides[s]);
      seen_[static_cast<size_t>(sides[s])] = epoch_;
      owner_[static_cast<size_t>(sides[s])] = static_cast<uint8_t>(s);
    }
    int groups = k;
    const auto root = [&](int s) {
      while (group[s] != s) s = group[s];
      return s;
    };
    for (;;) {
      for (int s = 0; s < k; ++s) {
        if (group[s] != s) continue;
        if (head_[s] == queue_[s].size()) return false;
        const int t = queue_[s][head_[s]++];
        bool allJoined = false;
        ForFreeNeighbours(t, [&](int n) {
          if (allJoined) return;
          if (seen_[static_cast<size_t>(n)] != epoch_) {
            seen_[static_cast<size_t>(n)] = epoch_;
            owner_[static_cast<size_t>(n)] = static_cast<uint8_t>(s);
            queue_[s].push_back(n);
            return;
          }
          const int r = root(owner_[static_cast<size_t>(n)]);
          if (r == s) return;
          queue_[s].insert(queue_[s].end(), queue_[r].begin() + static_cast<std::ptrdiff_t>(head_[r]), queue_[r].end());
          group[r] = s;
          allJoined = --groups == 1;
        });
        if (allJoined) return true;
      }
    }
  }

  int w_, h_, center_;
  std::vector<uint8_t>& obstacle_;
  std::vector<uint32_t> seen_;
  std::vector<uint8_t> owner_;
  uint32_t epoch_ = 0;
  std::vector<int> fill_;
  std::vector<int> queue_[4];
  size_t head_[4] = {};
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
  FreeArea area(out.width, out.height, center, out.obstacle);
  int sinceChange = 0;
  for (int i = 0; i < out.candidates; ++i) {
    // A whole round of the order without a change: every later draw repeats a decision.
    if (sinceChange >= count) break;
    ++sinceChange;
    const TileItem c = order[static_cast<size_t>(i % count)];
    const int index = c.y * out.width + c.x;
    if (c == center || out.obstacle[static_cast<size_t>(index)]) continue;
    ++out.tested;
    const int after = static_cast<int>(out.accepted.size()) + 1;
    const bool allowed = selection == Selection::FloodFill ? area.FloodFillAllows(index, after)
                                                           : area.CutTileAllows(index, out.exactSearches);
    if (!allowed) continue;
    out.obstacle[static_cast<size_t>(index)] = 1;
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
