#pragma once
#include <array>
#include <cstdint>

namespace Pelmor {

/// Knuth's subtractive generator, reproduced exactly: level orders and layouts made from stored
/// seeds match the authored content only with this very sequence. Each instance is independent.
///
/// Seeding: a seed is used by its absolute value, and the smallest int maps to the largest, so
/// `SeededRandom(-5)` and `SeededRandom(5)` give the same sequence.
class SeededRandom {
 public:
  /// The same seed always yields the same sequence.
  explicit SeededRandom(int seed);
  /// Seeded from system entropy; successive constructions get different seeds.
  SeededRandom();

  /// An integer in [minValue, maxValue): `minValue == maxValue` yields minValue (one draw is still
  /// consumed, as in the classic generator). Throws std::out_of_range when minValue > maxValue.
  int Next(int minValue, int maxValue);
  /// A real in [0, 1): the next draw times 1 / 2147483647.
  double NextDouble();

 private:
  int32_t InternalSample();
  // Two draws for spans wider than int max, so every integer of the span can come out.
  double SampleForLargeRange();

  std::array<int32_t, 56> seedArray_{};
  int inext_ = 0;
  int inextp_ = 21;
};

}  // namespace Pelmor
