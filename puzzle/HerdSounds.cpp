/*
 * Turns game events into sounds. The clips are synthesised once at creation, before the first
 * frame starts the ambient loop and subscribes to taps and deaths, whose listeners play them
 * directly. The end tune has no event: OnFrame polls the game's result and runs a small timer
 * instead.
 */
#include "puzzle/HerdSounds.h"

#include "animals/AnimalBody.h"
#include "engine/Application.h"
#include "engine/Time.h"
#include "engine/audio/Mixer.h"
#include "puzzle/AnimalTapPicker.h"
#include "puzzle/PuzzleManager.h"
#include "toolkit/EventManager.h"
#include "toolkit/SoundSwitch.h"

HERD_REGISTER_COMPONENT(HerdSounds);

void HerdSounds::Describe(engine::FieldList<HerdSounds>& f) {
  f.Field("muteToggle", &HerdSounds::muteToggle)
      .Field("endDelay", &HerdSounds::endDelay, engine::Limit::Between(0, 3600))
      .Field("ambientVolume", &HerdSounds::ambientVolume, engine::Limit::Between(0, 1));
}

void HerdSounds::OnCreate() {
  tap_ = SoundSynth::Tap();
  miss_ = SoundSynth::Miss();
  killerDeath_ = SoundSynth::KillerDeath();
  meal_ = SoundSynth::Meal();
  win_ = SoundSynth::Win();
  loss_ = SoundSynth::Loss();
  ambient_ = SoundSynth::Ambient();
}

void HerdSounds::OnFirstFrame() {
  Pelmor::SoundSwitch::Bind(*this, muteToggle.Get());
  ambientVoice_ = engine::Mixer::Current().Play(ambient_, ambientVolume, true);

  using Pelmor::EventManager;
  EventManager::EnemyInfo.AddListener(*this, [this](const EventManager::TransformRef&) { Play(tap_, Volumes::tap); });
  EventManager::EnemyDeath.AddListener(*this, [this](const EventManager::TransformRef& animal) {
    const AnimalBody* body = animal ? animal->gameObject().GetComponent<AnimalBody>() : nullptr;
    // One event serves both deaths, and the body's `killer` flag picks the clip and its volume
    // together. An animal that is null or has no AnimalBody sounds like a meal.
    Play(body && body->killer ? killerDeath_ : meal_, body && body->killer ? Volumes::killerDeath : Volumes::meal);
  });
  // Without a picker in the scene the other sounds still work; just the two for fruitless taps are
  // left out.
  if (auto* picker = engine::Application::Current().FindFirst<AnimalTapPicker>()) {
    picker->Missed.AddListener(*this, [this](const glm::vec3&) { Play(miss_, Volumes::miss); });
    picker->Ignored.AddListener(*this, [this](const glm::vec3&) { Play(miss_, Volumes::refused); });
  }
}

void HerdSounds::OnFrame() {
  const auto* game = engine::Application::Current().FindFirst<PuzzleManager>();
  const std::optional<bool> result = game ? game->Result() : std::nullopt;
  // No result, or no manager, rearms the tune and its timer for the next ending.
  if (!result) {
    endPlayed_ = false;
    sinceEnd_ = 0;
    return;
  }
  if (endPlayed_) return;
  sinceEnd_ += engine::Time::DeltaTime();
  // With a delay of 1 s and frames of 0.25 s the tune starts on the fourth frame of the result,
  // when the sum reaches 1. A delay of 0 plays it on the first.
  if (sinceEnd_ < endDelay) return;
  // Set so that the tune plays once, though the result stays set on later frames.
  endPlayed_ = true;
  Play(*result ? win_ : loss_, Volumes::end);
}

void HerdSounds::OnDestroyed() {
  // The mixer outlives the scene: the meadow of a reloaded scene starts afresh.
  if (engine::Application::Exists()) engine::Mixer::Current().StopAll();
}

void HerdSounds::Play(const SoundSynth::Clip& clip, float volume) { engine::Mixer::Current().Play(clip, volume); }
