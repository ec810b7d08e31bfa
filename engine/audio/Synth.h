#pragma once
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/audio/Mixer.h"

namespace engine {

/// The building blocks of sounds made at start-up: a few oscillators and seeded noise, so every
/// run makes the same samples and no random source of the game is drawn from. Samples are mono
/// at Mixer::Rate; times in seconds.
namespace Synth {

inline constexpr float kRate = static_cast<float>(Mixer::Rate);
inline constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

/// A small linear-congruential noise source: the same samples on every run.
struct Noise {
  uint32_t state;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }
};

std::vector<float> Silence(float seconds);
/// Adds a tone sweeping from `from` to `to` Hz with a fast attack and an exponential decay;
/// `square` rounds it towards a square wave.
void AddTone(std::vector<float>& out, float start, float length, float from, float to, float gain, float decay,
             bool square = false);
/// Adds low-passed noise (`smoothing` 0..1, 1 unfiltered) with a decay: breath, crunch, wind.
void AddNoise(std::vector<float>& out, float start, float length, float gain, float decay, float smoothing,
              uint32_t seed);
std::shared_ptr<const SoundClip> Make(std::vector<float> samples);
/// [Units: Hz] The note that many semitones above (or below) A4.
float Note(int semitonesFromA4);

}  // namespace Synth
}  // namespace engine
