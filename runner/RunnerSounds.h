#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "engine/audio/Mixer.h"

class LaneRunner;
class RunnerGame;

/// The runner's sounds, through the application's mixer: soft footsteps every `stepInterval`
/// while the player runs, a whoosh for every lane change, a thump and crunch for a crash and a
/// rising tune at the finish. The mute switch `muteToggle` (a UiToggle, on means sound) is the
/// puzzle game's: the same preference, "soundMuted" (1 muted). Main thread only.
class RunnerSounds : public engine::Component {
 public:
  engine::Ref<RunnerGame> game;
  engine::Ref<LaneRunner> runner;
  engine::Ref<engine::GameObject> muteToggle;
  /// [Units: seconds]
  float stepInterval = 0.3f;

  static void Describe(engine::FieldList<RunnerSounds>& f);

  using Clip = std::shared_ptr<const engine::SoundClip>;
  /// The clips, made once per process (the same samples every run).
  static Clip Step();
  static Clip Whoosh();
  static Clip Crash();
  static Clip Finish();

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  float sinceStep = 0;
  bool leftFoot = false;
};
