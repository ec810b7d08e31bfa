#include "puzzle/SoundSynth.h"

#include <cmath>
#include <vector>

#include "engine/audio/Synth.h"

namespace SoundSynth {

using namespace engine::Synth;

namespace {

Clip BuildTap() {
  auto s = Silence(0.18f);
  AddTone(s, 0, 0.18f, 720, 380, 0.55f, 22);
  AddNoise(s, 0, 0.03f, 0.25f, 90, 0.5f, 7);
  return Make(std::move(s));
}

Clip BuildMiss() {
  auto s = Silence(0.09f);
  AddTone(s, 0, 0.09f, 260, 200, 0.3f, 45);
  return Make(std::move(s));
}

Clip BuildKillerDeath() {
  auto s = Silence(0.6f);
  AddTone(s, 0, 0.5f, 520, 90, 0.45f, 4, true);
  AddTone(s, 0.02f, 0.35f, 90, 45, 0.6f, 9);
  AddNoise(s, 0, 0.25f, 0.35f, 14, 0.2f, 11);
  return Make(std::move(s));
}

Clip BuildMeal() {
  auto s = Silence(0.42f);
  for (float at : {0.0f, 0.2f}) {
    AddNoise(s, at, 0.14f, 0.55f, 28, 0.35f, 23 + static_cast<uint32_t>(at * 100));
    AddTone(s, at, 0.12f, 140, 80, 0.35f, 30);
  }
  return Make(std::move(s));
}

Clip BuildWin() {
  auto s = Silence(1.3f);
  const int notes[] = {3, 7, 10, 15};  // C, E, G, C above A4
  for (int i = 0; i < 4; ++i) {
    const float f = Note(notes[i]);
    AddTone(s, 0.12f * static_cast<float>(i), i == 3 ? 0.9f : 0.3f, f, f, 0.32f, i == 3 ? 3.0f : 7.0f);
    AddTone(s, 0.12f * static_cast<float>(i), i == 3 ? 0.9f : 0.3f, f * 2, f * 2, 0.08f, 6);
  }
  return Make(std::move(s));
}

Clip BuildLoss() {
  auto s = Silence(1.4f);
  const int notes[] = {-2, -5, -9, -14};  // G, E, C, G below, minor turn
  for (int i = 0; i < 4; ++i) {
    const float f = Note(notes[i]);
    AddTone(s, 0.22f * static_cast<float>(i), i == 3 ? 0.75f : 0.3f, f, i == 3 ? f * 0.94f : f, 0.3f, 3.5f, true);
  }
  return Make(std::move(s));
}

Clip BuildAmbient() {
  const float length = 6.0f;
  auto s = Silence(length);
  // Wind: very low-passed noise whose loudness swells slowly, whole cycles over the loop.
  Noise noise{31};
  float low = 0, lower = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    low += (noise.Next() - low) * 0.02f;
    lower += (low - lower) * 0.05f;
    const float swell = 0.6f + 0.4f * std::sin(kTau * t / length * 2.0f);
    s[i] += lower * 0.5f * swell;
  }
  // Two far birds.
  for (float at : {1.3f, 4.1f}) {
    AddTone(s, at, 0.12f, 2600, 3400, 0.025f, 14);
    AddTone(s, at + 0.16f, 0.1f, 3000, 3600, 0.02f, 16);
  }
  // The wind's filters start from rest: fade the first and last moments into each other.
  const size_t fade = static_cast<size_t>(0.3f * kRate);
  for (size_t i = 0; i < fade; ++i) {
    const float w = static_cast<float>(i) / static_cast<float>(fade);
    const float head = s[i], tail = s[s.size() - fade + i];
    s[i] = head * w + tail * (1 - w);
  }
  s.resize(s.size() - fade);
  return Make(std::move(s));
}

}  // namespace

// Made once per run, at the first ask: a puzzle level is a reload of its scene, and making them
// again was most of the reload's time.
Clip Tap() {
  static const Clip clip = BuildTap();
  return clip;
}
Clip Miss() {
  static const Clip clip = BuildMiss();
  return clip;
}
Clip KillerDeath() {
  static const Clip clip = BuildKillerDeath();
  return clip;
}
Clip Meal() {
  static const Clip clip = BuildMeal();
  return clip;
}
Clip Win() {
  static const Clip clip = BuildWin();
  return clip;
}
Clip Loss() {
  static const Clip clip = BuildLoss();
  return clip;
}
Clip Ambient() {
  static const Clip clip = BuildAmbient();
  return clip;
}

}  // namespace SoundSynth
