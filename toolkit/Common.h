#pragma once

#include <functional>

#include "engine/Tween.h"
#include "toolkit/PelmorExtensions.h"

namespace Helper {

/// The game module's helpers. The shuffle and the seeded draw make a generator of their own on
/// every call. Main thread only.
class Common {
 public:
  /// The same shuffle as Pelmor::PelmorExtensions::Shuffle; `seed` has no default here.
  template <typename Array>
  static Array& ShuffleArray(Array& array, int seed, bool mix = false) {
    return Pelmor::PelmorExtensions::Shuffle(array, seed, mix);
  }

  /// min + (max - min) * next real of a generator made for this call: seeded with `seed` when it
  /// is 0 or more (so equal arguments always give the same number), from entropy when negative.
  /// The span is taken in single precision, scaled in double and narrowed back before `min` is
  /// added, as the authored content expects.
  static float RandomSeed(float min, float max, int seed = -1);

  /// Calls `callback` once, `duration` seconds later, exactly as CommonPelmor::Invoke (a timer
  /// tween of a private float cell); killing the returned tween cancels it.
  static engine::Tween Invoke(float duration, std::function<void()> callback);
  /// The same delayed call; `update` also runs on every step of the timer, before `callback` on
  /// the last one.
  static void Invoke(float duration, std::function<void()> update, std::function<void()> callback);
};

}  // namespace Helper
