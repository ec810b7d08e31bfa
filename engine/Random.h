#pragma once
#include <cstdint>

#include <glm/vec3.hpp>

namespace engine {

/// The platform's global random source, shared by every caller. It is seeded from system entropy
/// at start-up; `Seed` makes a run reproducible (tests, autoplay). The generator is xoshiro128**.
///
/// Thread safety: main thread only.
class Random {
 public:
  /// Restarts the sequence: equal seeds give equal sequences of every draw below.
  static void Seed(uint32_t seed);

  /// An integer in [a, b): upper bound excluded. `a == b` yields a. When a > b the bounds keep
  /// their roles, so the draw lies in (b, a]: a included, b excluded.
  static int Range(int a, int b);
  /// A uniform float in [a, b], both bounds included (in [b, a] when a > b); `a == b` yields a.
  static float Range(float a, float b);
  /// A uniform float in [0, 1], both bounds included.
  static float Value();
  /// A point uniformly distributed in the solid unit ball (length <= 1).
  static glm::vec3 InsideUnitSphere();

  /// The raw 32-bit draw every operation above is built on.
  static uint32_t NextUInt();
};

}  // namespace engine
