#pragma once
#include <functional>
#include <string_view>

namespace engine {
class Animator;
}

namespace Pelmor {

/// Changes an animator, then runs a callback once the current state of `layer` has played to
/// `normalizedTime` (1 = one full play), through an AnimatorOverCallback on the animator's
/// object. The change always happens, and is never undone; when the object already has a watch
/// the log line "already have callback" is written and the new callback is dropped.
class AnimatorExtend {
 public:
  static void SetTrigger(engine::Animator& animator, std::string_view name, std::function<void()> callback,
                         float normalizedTime = 1, int layer = 0);
  /// `index` is the trigger's parameter id (engine::Animator::ParameterId).
  static void SetTrigger(engine::Animator& animator, int index, std::function<void()> callback,
                         float normalizedTime = 1, int layer = 0);
  static void SetInteger(engine::Animator& animator, std::string_view name, int value, std::function<void()> callback,
                         float normalizedTime = 1, int layer = 0);

 private:
  static void Callback(engine::Animator& animator, std::function<void()> callback, float normalizedTime = 1,
                       int layer = 0);
};

}  // namespace Pelmor
