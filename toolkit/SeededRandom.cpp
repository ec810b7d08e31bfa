#include "toolkit/SeededRandom.h"

#include <atomic>
#include <climits>
#include <random>
#include <stdexcept>
#include <string>

namespace Pelmor {
namespace {

constexpr int32_t kBig = INT32_MAX;
constexpr int32_t kSeed = 161803398;

// The classic algorithm relies on two's-complement wrap-around for large seeds; in C++ signed
// overflow is undefined, so the arithmetic goes through unsigned values.
int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

int EntropySeed() {
  // A random start walked by an odd step: 2^31 constructions in a row never repeat a seed.
  static std::atomic<uint32_t> next{[] {
    std::random_device device;
    return device();
  }()};
  const uint32_t value = next.fetch_add(0x9E3779B1u, std::memory_order_relaxed);
  // Masked to 31 bits because the constructor drops the sign, which would fold two seeds into one.
  return static_cast<int>(value & 0x7FFFFFFFu);
}

}  // namespace

SeededRandom::SeededRandom(int seed) {
  const int32_t subtraction = seed == INT32_MIN ? INT32_MAX : (seed < 0 ? -seed : seed);
  int32_t mj = kSeed - subtraction;
  seedArray_[55] = mj;
  int32_t mk = 1;
  // ii = 21 * i mod 55 and 1 + (i + 30) mod 55, stepped without a division: a generator is
  // made per shuffle, and on a small map its set-up is a large part of the work.
  for (int i = 1, ii = 21; i < 55; ++i, ii = ii + 21 >= 55 ? ii + 21 - 55 : ii + 21) {
    seedArray_[ii] = mk;
    mk = Sub(mj, mk);
    if (mk < 0) mk = Add(mk, kBig);
    mj = seedArray_[ii];
  }
  for (int k = 1; k < 5; ++k) {
    for (int i = 1; i < 56; ++i) {
      const int other = i + 31 <= 55 ? i + 31 : i + 31 - 55;
      seedArray_[i] = Sub(seedArray_[i], seedArray_[other]);
      if (seedArray_[i] < 0) seedArray_[i] = Add(seedArray_[i], kBig);
    }
  }
  inext_ = 0;
  inextp_ = 21;
}

SeededRandom::SeededRandom() : SeededRandom(EntropySeed()) {}

int32_t SeededRandom::InternalSample() {
  int locINext = inext_ + 1;
  int locINextp = inextp_ + 1;
  if (locINext >= 56) locINext = 1;
  if (locINextp >= 56) locINextp = 1;
  int32_t result = Sub(seedArray_[locINext], seedArray_[locINextp]);
  // A draw equal to kBig would make NextDouble return 1.
  if (result == kBig) --result;
  if (result < 0) result = Add(result, kBig);
  seedArray_[locINext] = result;
  inext_ = locINext;
  inextp_ = locINextp;
  return result;
}

double SeededRandom::NextDouble() { return InternalSample() * (1.0 / kBig); }

double SeededRandom::SampleForLargeRange() {
  int32_t result = InternalSample();
  const bool negative = InternalSample() % 2 == 0;
  if (negative) result = -result;
  double d = result;
  // Shifts the signed draw to start at 0; the largest result is 4294967292 / 4294967293, still
  // below 1.
  d += INT32_MAX - 1;
  d /= 2.0 * static_cast<uint32_t>(INT32_MAX) - 1;
  return d;
}

int SeededRandom::Next(int minValue, int maxValue) {
  if (minValue > maxValue)
    throw std::out_of_range("SeededRandom::Next: minValue " + std::to_string(minValue) +
                            " is greater than maxValue " + std::to_string(maxValue));
  const int64_t range = static_cast<int64_t>(maxValue) - minValue;
  // For Next(3, 7), a fraction of 0.6 gives 0.6 * 4 = 2.4, cut to 2, plus 3 = 5.
  if (range <= INT32_MAX) return static_cast<int>(NextDouble() * static_cast<double>(range)) + minValue;
  return static_cast<int>(static_cast<int64_t>(SampleForLargeRange() * static_cast<double>(range)) + minValue);
}

}  // namespace Pelmor
