/*
 * Builds four short clips from tones and noise and plays them as the run goes on. Lane changes and
 * the end of the run arrive as events from `runner`, while footsteps are timed frame by frame from
 * the phase of `game`, so the two references serve different sounds. Each clip is built when first
 * asked for and then shared.
 */
#include "runner/RunnerSounds.h"

#include <cmath>

#include "engine/Application.h"
#include "engine/Time.h"
#include "engine/audio/Synth.h"
#include "runner/LaneRunner.h"
#include "runner/RunnerGame.h"
#include "toolkit/SoundSwitch.h"

HERD_REGISTER_COMPONENT(RunnerSounds);

namespace {
void Play(const RunnerSounds::Clip& clip, float volume) { engine::Mixer::Current().Play(clip, volume); }
}  // namespace

void RunnerSounds::Describe(engine::FieldList<RunnerSounds>& f) {
  f.Field("game", &RunnerSounds::game)
      .Field("runner", &RunnerSounds::runner)
      .Field("muteToggle", &RunnerSounds::muteToggle)
      .Field("stepInterval", &RunnerSounds::stepInterval);
}

using namespace engine::Synth;

// The static local runs its lambda on the first call alone; later calls return the same finished
// clip. The other three clips work the same way.
RunnerSounds::Clip RunnerSounds::Step() {
  static const Clip clip = [] {
    auto s = Silence(0.08f);
    AddNoise(s, 0, 0.07f, 0.35f, 60, 0.25f, 41);
    AddTone(s, 0, 0.06f, 150, 90, 0.25f, 50);
    return Make(std::move(s));
  }();
  return clip;
}

RunnerSounds::Clip RunnerSounds::Whoosh() {
  static const Clip clip = [] {
    // Noise that opens and closes: air past the ears.
    auto s = Silence(0.26f);
    Noise noise{57};
    float low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const float t = static_cast<float>(i) / kRate;
      // Half a sine wave: 0 at the start, 1 at 0.13 s and 0 again at 0.26 s, so the clip begins
      // and ends in silence.
      const float open = std::sin(kTau * 0.5f * t / 0.26f);
      // A low-pass filter whose coefficient rises from 0.05 to 0.3 and falls back, so the noise is
      // brightest in the middle.
      low += (noise.Next() - low) * (0.05f + 0.25f * open);
      s[i] += low * 0.9f * open * open;
    }
    return Make(std::move(s));
  }();
  return clip;
}

RunnerSounds::Clip RunnerSounds::Crash() {
  static const Clip clip = [] {
    auto s = Silence(0.7f);
    AddTone(s, 0, 0.35f, 110, 40, 0.7f, 8);
    AddNoise(s, 0, 0.4f, 0.6f, 9, 0.3f, 63);
    AddNoise(s, 0.08f, 0.3f, 0.3f, 14, 0.6f, 67);
    AddTone(s, 0.05f, 0.5f, 420, 160, 0.18f, 6, true);
    return Make(std::move(s));
  }();
  return clip;
}

RunnerSounds::Clip RunnerSounds::Finish() {
  static const Clip clip = [] {
    auto s = Silence(1.4f);
    // Steps in semitones: 3 and 15 lie 12 apart, which makes the octave.
    const int notes[] = {-2, 3, 7, 10, 15};  // G, C, E, G, C: a fanfare up to the octave
    for (int i = 0; i < 5; ++i) {
      const float f = Note(notes[i]);
      const bool last = i == 4;
      // Notes start 0.1 apart. The last starts at 0.4 and is given 0.95, ending at 1.35, within
      // the clip's 1.4; lengthen one and the other must follow.
      AddTone(s, 0.1f * static_cast<float>(i), last ? 0.95f : 0.22f, f, f, 0.3f, last ? 2.8f : 8.0f);
      AddTone(s, 0.1f * static_cast<float>(i), last ? 0.95f : 0.22f, f * 1.5f, f * 1.5f, 0.07f, 6, true);
    }
    return Make(std::move(s));
  }();
  return clip;
}

void RunnerSounds::OnFirstFrame() {
  Pelmor::SoundSwitch::Bind(*this, muteToggle.Get());
  if (runner) {
    runner->laneChanged.AddListener(*this, [](int) { Play(Whoosh(), 0.6f); });
    runner->ended.AddListener(*this, [](RunResult how) {
      // Any result other than a crash gets the finish tune.
      Play(how == RunResult::Crashed ? Crash() : Finish(), 0.9f);
    });
  }
}

void RunnerSounds::OnFrame() {
  if (!game || game->Phase() != RunnerPhase::Running) {
    sinceStep = stepInterval;  // the first step sounds as the run starts
    return;
  }
  sinceStep += engine::Time::DeltaTime();
  if (sinceStep < stepInterval) return;
  // Subtracting instead of zeroing carries the remainder over: a step due at 0.3 but played at
  // 0.31 leaves 0.01, so the rhythm does not drift with the frame rate.
  sinceStep -= stepInterval;
  leftFoot = !leftFoot;
  Play(Step(), leftFoot ? 0.32f : 0.27f);
}

// `StopAll` acts on the whole mixer, not just on clips played from here.
void RunnerSounds::OnDestroyed() {
  // The mixer outlives the scene: what still sounds stops with it.
  if (engine::Application::Exists()) engine::Mixer::Current().StopAll();
}
