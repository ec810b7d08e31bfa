/*
 * Each public call changes the animator first and then passes its callback to one shared helper,
 * which puts a watching component on the animator's object unless one is already there.
 */
#include "toolkit/AnimatorExtend.h"

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "toolkit/AnimatorOverCallback.h"

namespace Pelmor {

void AnimatorExtend::SetTrigger(engine::Animator& animator, std::string_view name, std::function<void()> callback,
                                float normalizedTime, int layer) {
  animator.SetTrigger(name);
  Callback(animator, std::move(callback), normalizedTime, layer);
}

void AnimatorExtend::SetTrigger(engine::Animator& animator, int index, std::function<void()> callback,
                                float normalizedTime, int layer) {
  animator.SetTrigger(index);
  Callback(animator, std::move(callback), normalizedTime, layer);
}

void AnimatorExtend::SetInteger(engine::Animator& animator, std::string_view name, int value,
                                std::function<void()> callback, float normalizedTime, int layer) {
  animator.SetInteger(name, value);
  Callback(animator, std::move(callback), normalizedTime, layer);
}

void AnimatorExtend::Callback(engine::Animator& animator, std::function<void()> callback, float normalizedTime,
                              int layer) {
  engine::GameObject& go = animator.gameObject();
  // A watcher has room for one callback and one trigger time, so calling Set on it again would
  // overwrite those still pending.
  if (go.GetComponent<AnimatorOverCallback>()) {
    engine::Log::Info("already have callback");
    return;
  }
  // Set may destroy the new component at once, when the object is hidden and no routine can start;
  // the callback then never runs.
  go.AddComponent<AnimatorOverCallback>().Set(animator, std::move(callback), normalizedTime, layer);
}

}  // namespace Pelmor
