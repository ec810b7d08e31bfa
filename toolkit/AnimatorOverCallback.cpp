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
  // A hidden object runs no routine: the watch could never end.
  if (!cycle_) engine::Destroy(*this);
}

void AnimatorOverCallback::OnDisabled() {
  // Hiding the object stopped the watch's routine; only disabling this component did not.
  if (!gameObject().ActiveInHierarchy()) engine::Destroy(*this);
}

engine::Routine AnimatorOverCallback::AnimatorOver() {
  // The sample below throws NullReferenceError once the animator is gone: the routine system
  // logs it and the watch ends here, its watcher with it.
  if (!ani) engine::Destroy(*this);
  const float sample = ani->CurrentState(lay).normalizedTime;
  co_yield CommonPelmor::GetWait(firstEnter ? firstEnterTime : everyFrame);
  if (firstEnter && sample >= 1) {
    cycle_ = StartRoutine("AnimatorOver", AnimatorOver());
    co_return;
  }
  firstEnter = false;
  if (sample >= triggerTime) {
    // Before the callback, so one that throws still ends the watch.
    engine::Destroy(*this);
    if (callback) callback();
    co_return;
  }
  cycle_ = StartRoutine("AnimatorOver", AnimatorOver());
}

}  // namespace Pelmor
