#include "toolkit/AnimatorOverCallback.h"

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "toolkit/CommonPelmor.h"

namespace Pelmor {

HERD_REGISTER_COMPONENT(AnimatorOverCallback);

void AnimatorOverCallback::Set(engine::Animator& id, std::function<void()> call, float normalized, int layer) {
  ani = id;
  callback = std::move(call);
  lay = layer;
  triggerTime = normalized;
  cycle_ = StartRoutine("AnimatorOver", AnimatorOver());
}

engine::Routine AnimatorOverCallback::AnimatorOver() {
  // Throws NullReferenceError once the animator is gone: the routine system logs it and the
  // watch ends here.
  const float sample = ani->CurrentState(lay).normalizedTime;
  co_yield CommonPelmor::GetWait(firstEnter ? firstEnterTime : everyFrame);
  if (firstEnter && sample >= 1) {
    cycle_ = StartRoutine("AnimatorOver", AnimatorOver());
    co_return;
  }
  firstEnter = false;
  if (sample >= triggerTime) {
    if (callback) callback();
    engine::Destroy(*this);
    co_return;
  }
  cycle_ = StartRoutine("AnimatorOver", AnimatorOver());
}

}  // namespace Pelmor
