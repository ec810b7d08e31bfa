#pragma once
#include <cstdint>

namespace engine {

/// Frame time of the running application. Scaled values follow `TimeScale`; unscaled ones do not.
class Time {
 public:
  /// [Units: s] Scaled duration of the current frame.
  static float DeltaTime() { return delta_; }
  static float UnscaledDeltaTime() { return unscaledDelta_; }
  /// [Units: s] Scaled time since the application started.
  static double Now() { return now_; }
  static double UnscaledNow() { return unscaledNow_; }
  /// [Limit: >= 0]
  static float TimeScale() { return scale_; }
  static void TimeScale(float scale) { scale_ = scale < 0 ? 0 : scale; }
  static int64_t FrameCount() { return frames_; }

 private:
  friend class Application;
  static void Reset();
  static void Advance(float unscaledDelta);

  static inline float delta_ = 0;
  static inline float unscaledDelta_ = 0;
  static inline double now_ = 0;
  static inline double unscaledNow_ = 0;
  static inline float scale_ = 1;
  static inline int64_t frames_ = 0;
};

}  // namespace engine
