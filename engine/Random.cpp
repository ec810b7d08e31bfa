#include "engine/Random.h"

#include <cmath>
#include <random>

namespace engine {
namespace {

struct Xoshiro128 {
  uint32_t s[4];
};

uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// splitmix32 spreads one 32-bit seed over the four state words. xoshiro can never leave an
// all-zero state, hence the guard.
uint32_t SplitMix32(uint32_t& x) {
  uint32_t z = (x += 0x9E3779B9u);
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  return z ^ (z >> 16);
}

void SeedState(Xoshiro128& g, uint32_t seed) {
  for (uint32_t& word : g.s) word = SplitMix32(seed);
  if ((g.s[0] | g.s[1] | g.s[2] | g.s[3]) == 0) g.s[0] = 1;
}

Xoshiro128& State() {
  static Xoshiro128 state = [] {
    Xoshiro128 g{};
    std::random_device device;
    SeedState(g, device());
    return g;
  }();
  return state;
}

// Lemire's multiply-and-reject: unbiased over [0, n) for any n >= 1.
uint32_t Below(uint32_t n) {
  uint64_t m = static_cast<uint64_t>(Random::NextUInt()) * n;
  auto low = static_cast<uint32_t>(m);
  if (low < n) {
    const uint32_t threshold = (0u - n) % n;
    while (low < threshold) {
      m = static_cast<uint64_t>(Random::NextUInt()) * n;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

}  // namespace

void Random::Seed(uint32_t seed) { SeedState(State(), seed); }

uint32_t Random::NextUInt() {
  uint32_t* s = State().s;
  const uint32_t result = Rotl(s[1] * 5, 7) * 9;
  const uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

int Random::Range(int a, int b) {
  if (a == b) return a;
  // The span of two ints fits 32 unsigned bits; the offset wraps back into int range.
  if (a < b) {
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
    return static_cast<int>(static_cast<int64_t>(a) + Below(span));
  }
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(a) - b);
  return static_cast<int>(static_cast<int64_t>(a) - Below(span));
}

float Random::Value() {
  // 24 bits: every value is exact in a float, and 2^24 - 1 maps to exactly 1.
  return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float Random::Range(float a, float b) {
  // lerp is exact at both ends and stays between them.
  return std::lerp(a, b, Value());
}

glm::vec3 Random::InsideUnitSphere() {
  // Rejection from the enclosing cube keeps the density uniform over the ball.
  for (;;) {
    // Drawn one statement each: the order of a call's arguments is the compiler's choice (GCC
    // and Clang differ), and a seeded run must draw x, y, z in the same order everywhere.
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    const float z = Range(-1.0f, 1.0f);
    const glm::vec3 p(x, y, z);
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
}

}  // namespace engine
