#include "engine/physics/OrderedPairCache.h"

#include <algorithm>
#include <array>
#include <utility>

namespace engine::detail {

void OrderedPairCache::Reorder() {
  btBroadphasePairArray& pairs = getOverlappingPairArray();
  const size_t n = size_t(pairs.size());
  if (n < 2) return;
  // Room for as many pairs as Bullet's array holds, so the scratch grows only when that does.
  const auto room = size_t(pairs.capacity());
  keys_.reserve(room);
  order_.reserve(room);
  spare_.reserve(room);
  sorted_.reserve(room);
  keys_.resize(n);
  uint32_t lo = UINT32_MAX, hi = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto id = uint32_t(pairs[int(i)].m_pProxy0->getUid());
    keys_[i] = id;
    lo = std::min(lo, id);
    hi = std::max(hi, id);
  }
  // Ids of one world's proxies lie close together: one counting pass covers a herd's range, a
  // radix pass more each eleven bits of it.
  order_.resize(n);
  spare_.resize(n);
  for (size_t i = 0; i < n; ++i) order_[i] = int(i);
  constexpr unsigned kBits = 11, kDigits = 1u << kBits;
  for (unsigned shift = 0; shift == 0 || (shift < 32 && ((hi - lo) >> shift) != 0); shift += kBits) {
    std::array<uint32_t, kDigits> starts{};
    auto digit = [&](int i) { return ((keys_[size_t(i)] - lo) >> shift) & (kDigits - 1); };
    for (int i : order_) ++starts[digit(i)];
    uint32_t sum = 0;
    for (uint32_t& s : starts) sum += std::exchange(s, sum);
    for (int i : order_) spare_[starts[digit(i)]++] = i;
    order_.swap(spare_);
  }

  sorted_.resize(n);
  for (size_t i = 0; i < n; ++i) sorted_[i] = pairs[order_[i]];
  std::copy(sorted_.begin(), sorted_.end(), &pairs[0]);

  RebuildHashChains();
}

}  // namespace engine::detail
