#include "toolkit/AnimatorOverCallback.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Lifecycle.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Time.h"

namespace Pelmor {

HERD_REGISTER_COMPONENT(engine::Module::Toolkit, AnimatorOverCallback);

void AnimatorOverCallback::Set(engine::Animator& id, std::function<void()> call, float normalized, int layer) {
  ani = id;
  callback = std::move(call);
  lay = layer;
  triggerTime = normalized;
  if (!gameObject().ActiveInHierarchy()) {
    engine::Log::Warning("AnimatorOverCallback on '" + Name() + "': the object is inactive, no watch started");
    return;
  }
  if (!hook_) {
    engine::Ref<AnimatorOverCallback> self(*this);
    hook_ = engine::Application::Current().AddStageHook(engine::FrameStage::Routines, [self] {
      if (self) self->Resume();
    });
  }
  engine::Lifecycle::Guard(*this, "AnimatorOver", [&] { AnimatorOver(); });
}

void AnimatorOverCallback::AnimatorOver() {
  watching_ = false;
  // Throws NullReferenceError once the animator is gone: the watch then ends here.
  sample_ = ani->CurrentState(lay).normalizedTime;
  resumeAt_ = engine::Time::Now() + double(firstEnter ? firstEnterTime : everyFrame);
  watching_ = true;
}

void AnimatorOverCallback::Resume() {
  if (!watching_ || engine::Time::Now() < resumeAt_) return;
  engine::Lifecycle::Guard(*this, "AnimatorOver", [&] {
    if (firstEnter && sample_ >= 1) {
      AnimatorOver();
      return;
    }
    firstEnter = false;
    if (sample_ >= triggerTime) {
      watching_ = false;
      StopHook();
      if (callback) callback();
      engine::Destroy(*this);
      return;
    }
    AnimatorOver();
  });
  if (!watching_) StopHook();
}

void AnimatorOverCallback::OnDisabled() {
  // Like any timed routine, the watch ends with its object's activity, not with the component.
  if (!gameObject().ActiveInHierarchy()) {
    watching_ = false;
    StopHook();
  }
}

void AnimatorOverCallback::OnDestroyed() { StopHook(); }

void AnimatorOverCallback::StopHook() {
  if (hook_ && engine::Application::Exists()) engine::Application::Current().RemoveStageHook(hook_);
  hook_ = 0;
}

}  // namespace Pelmor
