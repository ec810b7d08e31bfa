#pragma once
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>

#include "engine/Ease.h"

namespace engine {

class Object;
class Transform;

/// A handle to one running tween of the tween clock. Copies name the same tween. Once the tween
/// has completed or been killed (or the application has ended) every setter does nothing and
/// IsActive is false.
///
/// A tween's time starts at its creation and runs on scaled frame time: the clock's next step
/// advances it by the time passed since then (nothing when it was made earlier in the same frame,
/// the frame's time when it was made between frames), each later step by the frame's time. The
/// values it starts from are read on the step that ends its delay. On each step the value is
/// set, then the update callback runs; on the last step the end value is set exactly and the
/// completion callback runs after the update callback. A zero-duration tween completes at the
/// clock's next step. A killed tween never calls its completion callback, and a tween whose
/// transform or target has been destroyed stops silently. Main thread only.
class Tween {
 public:
  Tween() = default;

  /// [Units: s] Seconds before it starts moving; ignored once it has started.
  Tween& Delay(float seconds);
  /// The curve of its progress; OutQuad when not set.
  Tween& Ease(engine::Ease ease);
  /// Called on every step, after the value is set.
  Tween& OnUpdate(std::function<void()> callback);
  /// Called once, on the last step, after the update callback; never when killed.
  Tween& OnComplete(std::function<void()> callback);
  /// The object Tweens::Kill(target) finds it by; a destroyed target stops it silently. A
  /// transform's tweens have their transform as target until this changes it.
  Tween& Target(const Object& target);
  /// Freezes it in place (it stays active) until Play.
  Tween& Pause();
  Tween& Play();

  /// Ends it. With `complete` it first jumps to its end (end value, update callback, completion
  /// callback); otherwise it stays where it is and its completion callback never runs.
  void Kill(bool complete = false);
  /// Neither completed nor killed.
  bool IsActive() const;
  /// Active and not paused (a tween still in its delay is playing).
  bool IsPlaying() const;

  bool operator==(const Tween&) const = default;

 private:
  friend class TweenClock;
  Tween(uint32_t slot, uint64_t id) : slot_(slot), id_(id) {}

  uint32_t slot_ = 0;
  uint64_t id_ = 0;
};

/// Starts tweens on the application's tween clock, which advances every tween in
/// FrameStage::Tweens (after the routines, before navigation) in the order they were started.
/// Tweens made by a callback during that step are first advanced in the next frame.
class Tweens {
 public:
  /// A float from getter() (read when it starts) to `endValue`, written through `setter`.
  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                  float duration);

  /// The local scale, to a uniform scale or a vector.
  static Tween Scale(Transform& transform, float to, float duration);
  static Tween Scale(Transform& transform, const glm::vec3& to, float duration);
  /// The world position; the axis forms change only that coordinate, so they combine.
  static Tween Move(Transform& transform, const glm::vec3& to, float duration);
  static Tween MoveX(Transform& transform, float to, float duration);
  static Tween MoveY(Transform& transform, float to, float duration);
  static Tween MoveZ(Transform& transform, float to, float duration);
  /// The position relative to the parent.
  static Tween LocalMove(Transform& transform, const glm::vec3& to, float duration);
  static Tween LocalMoveX(Transform& transform, float to, float duration);
  static Tween LocalMoveY(Transform& transform, float to, float duration);
  static Tween LocalMoveZ(Transform& transform, float to, float duration);

  /// Shakes the local position around where it is when the shake starts, and puts it back there
  /// at the end. `vibrato` [Limit: >= 1] is the number of shakes per second; `randomness`
  /// [Units: degrees] [Limit: 0..180] how far each shake's direction may turn away from straight
  /// back; with `fadeOut` the shakes shrink linearly to nothing. Directions come from the clock's
  /// own generator, so a run is reproducible.
  static Tween ShakePosition(Transform& transform, float duration, float strength = 1, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);
  static Tween ShakePosition(Transform& transform, float duration, const glm::vec3& strength, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);

  /// Ends every active tween (see Tween::Kill); returns how many there were.
  static int KillAll(bool complete = false);
  /// Ends every active tween whose target is `target`; returns how many.
  static int Kill(const Object& target, bool complete = false);
  /// Tweens neither completed nor killed.
  static int ActiveCount();
};

}  // namespace engine
