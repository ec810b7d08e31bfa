#include "runner/TileMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <utility>
#include <cstdlib>
#include <new>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "toolkit/Common.h"
#include "toolkit/SeededRandom.h"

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
  // NaN fails both comparisons and so gets the warning too.
  if (map.obstaclePercent >= 0 && map.obstaclePercent <= 1) return std::nullopt;
  std::ostringstream text;
  text << "tile map obstacle percent " << map.obstaclePercent
       << " is outside [0, 1]: tiles are drawn again once every tile has been tried";
  return text.str();
}

std::vector<TileItem> AllTiles(const Map& map) {
  std::vector<TileItem> tiles;
  tiles.reserve(static_cast<size_t>(map.mapSize.x) * static_cast<size_t>(map.mapSize.y));
  // The shuffle permutes this list, so swapping the two loops would give every seed a different
  // map.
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
  // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
  if (!(n > 0)) return 0;
  // Converting a float beyond int's range is undefined. The limit rounds up to 2147483648 as a
  // float, so whatever passes this line fits. A 10 x 10 map at 0.25 gives 25.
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

/// Memory for the large tables a big map's choice reads in random order: on Linux the kernel is
/// asked for huge pages, whose few address translations the processor keeps at hand, where
/// 4 KB pages miss the translation cache on nearly every candidate.
template <class T>
struct LargeTableAllocator {
  using value_type = T;
  LargeTableAllocator() = default;
  template <class U>
  LargeTableAllocator(const LargeTableAllocator<U>&) {}
  static constexpr size_t kHuge = size_t(2) << 20;
  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
#if defined(__linux__)
    if (bytes >= 2 * kHuge) {
      const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
      void* p = std::aligned_alloc(kHuge, rounded);
      if (!p) throw std::bad_alloc();
      madvise(p, rounded, MADV_HUGEPAGE);
      return static_cast<T*>(p);
    }
#endif
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
#if defined(__linux__)
    if (n * sizeof(T) >= 2 * kHuge) {
      std::free(p);
      return;
    }
#endif
    std::allocator<T>().deallocate(p, n);
  }
  // Sized tables start unwritten: a tile's entry is written before it is read, and pages never
  // written are never given memory.
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const LargeTableAllocator<U>&) const { return true; }
};
template <class T>
using LargeTable = std::vector<T, LargeTableAllocator<T>>;

/// A ring of eight as the table has it: the gaps opened by free runs that hold a side, each
/// by the first blocked place after the run (clockwise from north); with fewer than two gaps,
/// place[0] is the first blocked place, -1 if none.
struct RingShape {
  int8_t gaps = 0;
  int8_t place[4] = {-1, -1, -1, -1};
};
// Clockwise from north; even places are the orthogonal sides.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {1, 1, 0, -1, -1, -1, 0, 1};

// Indexed by nine bits, three rows of three from the north row (bit 0 its west end) down;
// the middle bit, the tile itself, is free.
constexpr std::array<RingShape, 512> kRings = [] {
  std::array<RingShape, 512> table{};
  for (int bits = 0; bits < 512; ++bits) {
    bool blocked[8];
    for (int i = 0; i < 8; ++i) {
      const int column = kDx[i] + 1, row = 1 - kDy[i];
      blocked[i] = (bits >> (row * 3 + column) & 1) != 0;
    }
    RingShape& r = table[static_cast<size_t>(bits)];
    int start = -1;
    for (int i = 0; i < 8 && start < 0; ++i)
      if (blocked[i]) start = i;
    r.place[0] = static_cast<int8_t>(start);
    if (start < 0) continue;
    // The blocked places between two free runs that hold a side are one gap, and all of one
    // group: consecutive places touch, and across a free corner the two sides beside it touch
    // diagonally.
    int k = 0;
    int8_t gaps[4] = {-1, -1, -1, -1};
    bool runHasSide = false;
    for (int j = 1; j <= 8; ++j) {
      const int i = (start + j) % 8;
      if (!blocked[i]) {
        runHasSide |= i % 2 == 0;
      } else if (runHasSide) {
        gaps[k++] = static_cast<int8_t>(i);
        runHasSide = false;
      }
    }
    r.gaps = static_cast<int8_t>(k);
    if (k >= 2)
      for (int g = 0; g < 4; ++g) r.place[g] = gaps[g];
  }
  return table;
}();

/// The obstacles' 8-connected groups, everything outside the grid one more group (the border).
/// Free tiles (4-connected) and obstacles (8-connected) are each other's complement, so an
/// obstacle cuts the free tiles in two exactly when it closes a loop of obstacles: when it
/// touches one group through two separate gaps of its ring. Obstacles are only ever added, so
/// the groups only merge, which a union-find keeps in near-constant time per tile.
///
/// Laid out for maps far larger than the caches, where the random order of the candidates makes
/// every ring a miss: the grid has a one-tile frame, the border's, so no ring needs a bounds
/// test; the obstacles are a bitset in rows (a 2,000 x 2,000 map's is 0.5 MB), whose eight
/// bits around a tile index a table of its gaps; the union-find numbers tiles in blocks of 4 x 4,
/// one cache line of entries, so a ring's entries are mostly in one or two lines, not three.
class ObstacleGroups {
 public:
  ObstacleGroups(int width, int height)
      : w_(width + 2), h_(height + 2), blockShift_(BlockShift(w_)),
        // Two bytes past the last bit: a ring's row is read as a pair of bytes.
        bits_(static_cast<size_t>(w_) * static_cast<size_t>(h_) / 8 + 2, 0),
        // Rows of blocks a power of two long, so a number splits into (x, y) by shifts; the
        // blocks past a row's end are never written, so never given memory.
        parent_(static_cast<size_t>((h_ + 3) / 4) << (blockShift_ + 4)) {
    const auto frame = [&](int x, int y) {
      const size_t bit = static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x);
      bits_[bit >> 3] = static_cast<uint8_t>(bits_[bit >> 3] | 1u << (bit & 7));
      parent_[Number(x, y)] = kBorder;
    };
    for (int x = 0; x < w_; ++x) {
      frame(x, 0);
      frame(x, h_ - 1);
    }
    for (int y = 1; y + 1 < h_; ++y) {
      frame(0, y);
      frame(w_ - 1, y);
    }
    parent_[kBorder] = -1;
  }

  /// The number of the map's tile (x, y).
  uint32_t Index(int x, int y) const { return Number(x + 1, y + 1); }
  TileItem Tile(uint32_t t) const { return TileItem(X(t) - 1, Y(t) - 1); }

  bool IsObstacle(uint32_t t) const { return Bit(X(t), Y(t)); }
  bool IsObstacle(int x, int y) const { return Bit(x + 1, y + 1); }

  /// Makes the free tile t an obstacle when the free tiles, connected now, stay connected
  /// without it; returns whether it did.
  bool TryAdd(uint32_t t, int& lookups) {
    const int x = X(t), y = Y(t);
    const size_t below = static_cast<size_t>(y - 1) * static_cast<size_t>(w_) + static_cast<size_t>(x - 1);
    const size_t w = static_cast<size_t>(w_);
    const RingShape& ring = kRings[Row(below + 2 * w) | Row(below + w) << 3 | Row(below) << 6];
    if (ring.gaps <= 1) {
      // One gap: `t` hangs below the tile of its group beside it, a store and no load. Nothing
      // around: a group of one.
      parent_[t] = ring.place[0] < 0 ? -1 : Beside(x, y, ring.place[0]);
      return Accept(x, y);
    }
    ++lookups;
    int32_t roots[4];
    for (int g = 0; g < ring.gaps; ++g) {
      roots[g] = Find(Beside(x, y, ring.place[g]));
      for (int h = 0; h < g; ++h)
        if (roots[h] == roots[g]) return false;
    }
    int32_t top = roots[0];
    for (int g = 1; g < ring.gaps; ++g) top = Union(top, roots[g]);
    parent_[t] = top;
    return Accept(x, y);
  }

  /// Asks for the memory TryAdd(t) reads, ahead of time.
  void Prefetch(uint32_t t) const {
    const int x = X(t), y = Y(t);
    for (int dy = -1; dy <= 1; ++dy)
      __builtin_prefetch(bits_.data() + ((static_cast<size_t>(y + dy) * static_cast<size_t>(w_) + static_cast<size_t>(x - 1)) >> 3));
    // The ring's corners lie in every block the ring touches.
    for (const int dy : {-1, 1})
      for (const int dx : {-1, 1}) __builtin_prefetch(parent_.data() + Number(x + dx, y + dy));
  }

  /// The second step of Prefetch, a few candidates later, once the ring has arrived: asks for
  /// what the gaps' tiles point at, where the union-find's walks go next.
  void PrefetchGroups(uint32_t t) const {
    const int x = X(t), y = Y(t);
    const size_t below = static_cast<size_t>(y - 1) * static_cast<size_t>(w_) + static_cast<size_t>(x - 1);
    const size_t w = static_cast<size_t>(w_);
    const RingShape& ring = kRings[Row(below + 2 * w) | Row(below + w) << 3 | Row(below) << 6];
    for (int g = 0; g < ring.gaps; ++g) {
      const int32_t up = parent_[static_cast<size_t>(Beside(x, y, ring.place[g]))];
      if (up > 0) __builtin_prefetch(parent_.data() + up);
    }
  }

 private:
  static constexpr int32_t kBorder = 0;  // the frame's corner (0, 0), the border's root

  static int BlockShift(int width) {
    int shift = 0;
    while ((1 << shift) < (width + 3) / 4) ++shift;
    return shift;
  }
  uint32_t Number(int x, int y) const {
    const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    return (((uy >> 2) << blockShift_ | ux >> 2) << 4) | (uy & 3) << 2 | (ux & 3);
  }
  int X(uint32_t t) const { return static_cast<int>(((t >> 4) & ((1u << blockShift_) - 1)) << 2 | (t & 3)); }
  int Y(uint32_t t) const { return static_cast<int>((t >> (4 + blockShift_)) << 2 | ((t >> 2) & 3)); }
  int32_t Beside(int x, int y, int place) const { return static_cast<int32_t>(Number(x + kDx[place], y + kDy[place])); }

  bool Bit(int x, int y) const {
    const size_t bit = static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x);
    return (bits_[bit >> 3] >> (bit & 7) & 1u) != 0;
  }
  // The three bits from `bit` on.
  unsigned Row(size_t bit) const {
    const size_t byte = bit >> 3;
    return (static_cast<unsigned>(bits_[byte]) | static_cast<unsigned>(bits_[byte + 1]) << 8) >> (bit & 7) & 7u;
  }

  bool Accept(int x, int y) {
    const size_t bit = static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x);
    bits_[bit >> 3] = static_cast<uint8_t>(bits_[bit >> 3] | 1u << (bit & 7));
    return true;
  }

  // A root holds -1. Path halving.
  int32_t Find(int32_t t) {
    for (;;) {
      const int32_t up = parent_[static_cast<size_t>(t)];
      if (up < 0) return t;
      const int32_t above = parent_[static_cast<size_t>(up)];
      if (above < 0) return up;
      parent_[static_cast<size_t>(t)] = above;
      t = above;
    }
  }

  /// Links the root with the lower number below the other, the border's root staying a root:
  /// the numbers bear no relation to the order the tiles come in, so the trees stay shallow
  /// without sizes to keep. Returns the root of both.
  int32_t Union(int32_t a, int32_t b) {
    if (b == kBorder || (a != kBorder && a < b)) std::swap(a, b);
    parent_[static_cast<size_t>(b)] = a;
    return a;
  }

  int w_, h_, blockShift_;
  std::vector<uint8_t> bits_;
  LargeTable<int32_t> parent_;
};

/// ShuffledTiles(map), each tile as its index in `groups`: the very same swaps (one draw per
/// place), the places each swap touches asked for a few swaps ahead.
LargeTable<uint32_t> ShuffledIndices(const Map& map, const ObstacleGroups& groups) {
  const int n = map.mapSize.x * map.mapSize.y;
  LargeTable<uint32_t> order;
  order.reserve(static_cast<size_t>(n));
  for (int x = 0; x < map.mapSize.x; ++x)
    for (int y = 0; y < map.mapSize.y; ++y) order.push_back(groups.Index(x, y));
  Pelmor::SeededRandom rand(map.seed);
  constexpr int kAhead = 16;
  std::array<int, kAhead> drawn{};
  for (int i = 0; i < std::min(kAhead, n - 1); ++i) drawn[static_cast<size_t>(i)] = rand.Next(i, n);
  for (int i = 0; i < n - 1; ++i) {
    const size_t slot = static_cast<size_t>(i % kAhead);
    const int j = drawn[slot];
    if (i + kAhead < n - 1) {
      drawn[slot] = rand.Next(i + kAhead, n);
      __builtin_prefetch(order.data() + drawn[slot]);
    }
    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
  }
  return order;
}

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
  const TileItem center = map.MapCenter();
  int sinceChange = 0;
  if (selection == Selection::ObstacleGroups) {
    ObstacleGroups groups(out.width, out.height);
    const LargeTable<uint32_t> order = ShuffledIndices(map, groups);
    const uint32_t centre = groups.Index(center.x, center.y);
    // How many candidates ahead the obstacle groups ask for their memory: the ring's, then
    // where its gaps point.
    constexpr int kAhead = 32, kGroupsAhead = 8;
    const auto wrap = [count](int i) { return static_cast<size_t>(i % count); };
    size_t at = 0, ahead = wrap(kAhead), groupsAhead = wrap(kGroupsAhead);
    const auto step = [&](size_t& i) { i = i + 1 == static_cast<size_t>(count) ? 0 : i + 1; };
    out.accepted.reserve(static_cast<size_t>(std::min(out.candidates, count)));
    for (int i = 0; i < out.candidates; ++i, step(at), step(ahead), step(groupsAhead)) {
      // A whole round of the order without a change: every later draw repeats a decision.
      if (sinceChange >= count) break;
      ++sinceChange;
      groups.Prefetch(order[ahead]);
      groups.PrefetchGroups(order[groupsAhead]);
      const uint32_t c = order[at];
      if (c == centre || groups.IsObstacle(c)) continue;
      ++out.tested;
      if (!groups.TryAdd(c, out.groupLookups)) continue;
      out.accepted.push_back(groups.Tile(c));
      sinceChange = 0;
    }
    // In rows once at the end: a flag set with each obstacle is a store to a random line.
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        out.obstacle[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
            groups.IsObstacle(x, y) ? 1 : 0;
  } else {
    const std::vector<TileItem> order = ShuffledTiles(map);
    FloodFill fill(out.width, out.height, center, out.obstacle);
    for (int i = 0; i < out.candidates; ++i) {
      if (sinceChange >= count) break;
      ++sinceChange;
      const TileItem c = order[static_cast<size_t>(i % count)];
      const int index = c.y * out.width + c.x;
      if (c == center || out.obstacle[static_cast<size_t>(index)]) continue;
      ++out.tested;
      if (!fill.Allows(index, static_cast<int>(out.accepted.size()) + 1)) continue;
      out.obstacle[static_cast<size_t>(index)] = 1;
      out.accepted.push_back(c);
      sinceChange = 0;
    }
  }
  out.rejected = out.candidates - static_cast<int>(out.accepted.size());
  return out;
}

std::string Picture(const ObstacleChoice& choice, const Map& map) {
  const TileItem center = map.MapCenter();
  std::string text;
  text.reserve(static_cast<size_t>(choice.width + 1) * static_cast<size_t>(choice.height));
  // Row 0 is printed last, so y grows upwards in the text. The centre comes from the map and the
  // flags from the choice, so both must belong together.
  for (int y = choice.height - 1; y >= 0; --y) {
    for (int x = 0; x < choice.width; ++x)
      text += TileItem(x, y) == center ? 'C' : choice.IsObstacle(x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}

}  // namespace TileMap
