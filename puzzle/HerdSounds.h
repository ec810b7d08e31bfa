#pragma once
#include <optional>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "puzzle/SoundSynth.h"

/// The sounds of a puzzle level: a pop for a tapped animal, a tick for a tap that found nobody,
/// a buzz for a killer found, chomps for a meal, a tune for the end (after `endDelay`, when the
/// end screen shows) and a quiet meadow looping underneath. The mute switch `muteToggle` (on
/// means sound) is remembered in the preferences under "soundMuted" (1 muted).
class HerdSounds : public engine::Component {
 public:
  /// A UiToggle: on plays sound.
  engine::Ref<engine::GameObject> muteToggle;
  /// [Units: s] From the level's result to its tune.
  float endDelay = 1.0f;
  /// [Limit: 0..1]
  float ambientVolume = 0.35f;

  /// The volume each sound is played at (1 as made).
  struct Volumes {
    static constexpr float tap = 0.8f, miss = 0.7f, refused = 0.35f, killerDeath = 1.0f, meal = 1.0f, end = 0.9f;
  };

  static void Describe(engine::FieldList<HerdSounds>& f);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  void Play(const SoundSynth::Clip& clip, float volume = 1.0f);

  SoundSynth::Clip tap_, miss_, killerDeath_, meal_, win_, loss_, ambient_;
  int ambientVoice_ = 0;
  bool endPlayed_ = false;
  float sinceEnd_ = 0;
};
