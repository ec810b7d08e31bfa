#pragma once
#include <functional>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace Pelmor {

/// Watches an animator layer until its current state reaches a normalized time, then runs a
/// callback once and destroys itself (at the end of that frame). Added by AnimatorExtend, at
/// most one per object.
///
/// The watch is a chain of timed routines named "AnimatorOver", one per cycle: take a sample of
/// the layer's normalized time, wait (0.1 s while no usable sample was seen, 0.03 s afterwards,
/// shared cached waits), then judge that earlier sample. A first sample at 1 or more belongs to
/// the state before the change and is ignored. The watch ends without its callback when the
/// object leaves the active hierarchy (not when only this component is disabled), when it was
/// asked for while the object was hidden, or when the animator is gone (the failed sample is
/// logged); a callback that throws still ends it. However it ends, the component goes with it,
/// so a later watch on the object is not refused for good.
class AnimatorOverCallback : public engine::Component {
 public:
  /// Toolkit use: arms the watch and starts its first cycle, which samples at once.
  void Set(engine::Animator& id, std::function<void()> call, float normalized = 1, int layer = 0);

  /// Whether a cycle is under way.
  bool Watching() const { return cycle_.Running(); }

 protected:
  void OnDisabled() override;

 private:
  engine::Routine AnimatorOver();

  engine::Ref<engine::Animator> ani;
  std::function<void()> callback;
  int lay = 0;
  /// [Units: s]
  float firstEnterTime = 0.1f;
  /// [Units: s]
  float everyFrame = 0.03f;
  bool firstEnter = true;
  float triggerTime = 1;

  engine::RoutineHandle cycle_;
};

}  // namespace Pelmor
