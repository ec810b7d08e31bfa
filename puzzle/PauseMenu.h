#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

/// Pauses play: Escape or P, the on-screen `pauseButton`, or the window losing focus (the
/// application's pause) stop the simulation, the routines, the tweens and the sound, and show
/// `panel` with its Resume (`resumeButton`, also Escape or P again) and Restart level
/// (`restartButton`: the level starts again at the same index; a scene without a puzzle game is
/// loaded again). Only while the level is being played (the scene variable "GameType" true), so
/// the runner's scene uses the same panel.
class PauseMenu : public engine::Component {
 public:
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::GameObject> pauseButton;
  engine::Ref<engine::GameObject> resumeButton;
  engine::Ref<engine::GameObject> restartButton;

  bool Paused() const { return paused_; }
  /// Pauses (when play is on) or resumes.
  void Pause(bool pause);

  static void Describe(engine::FieldList<PauseMenu>& f);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPause(bool paused) override;
  void OnDestroyed() override;

 private:
  bool paused_ = false;
  float timeScale_ = 1.0f;
};
