/*
 * Builds sound samples by adding shaped tones and noise into a buffer. Silence fixes the buffer's
 * length, AddTone and AddNoise layer sounds on top of what is there and drop whatever would run
 * past the end, and Make moves the result into a clip for the mixer.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace engine::Synth {

std::vector<float> Silence(float seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }

void AddTone(std::vector<float>& out, float start, float length, float from, float to, float gain, float decay,
             bool square) {
  const size_t first = static_cast<size_t>(start * kRate);
  const size_t count = static_cast<size_t>(length * kRate);
  float phase = 0;
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float frequency = from + (to - from) * (t / length);
    // Phase is summed step by step because the frequency changes during a sweep; sin(kTau *
    // frequency * t) would give the wrong pitch.
    phase += kTau * frequency / kRate;
    const float attack = std::min(1.0f, t / 0.004f);
    // Fades in over 4 ms and out over the last 10 ms, so neither end starts or stops with a click.
    const float envelope = attack * std::exp(-t * decay) * std::min(1.0f, (length - t) / 0.01f);
    float wave = std::sin(phase);
    if (square) wave = std::tanh(wave * 3.0f);
    out[first + i] += wave * gain * envelope;
  }
}

void AddNoise(std::vector<float>& out, float start, float length, float gain, float decay, float smoothing,
              uint32_t seed) {
  Noise noise{seed};
  const size_t first = static_cast<size_t>(start * kRate);
  const size_t count = static_cast<size_t>(length * kRate);
  float low = 0;
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    // One-pole low-pass: each step closes the `smoothing` share of the gap to the new noise
    // sample.
    low += (noise.Next() - low) * smoothing;
    const float envelope = std::min(1.0f, t / 0.003f) * std::exp(-t * decay) * std::min(1.0f, (length - t) / 0.01f);
    out[first + i] += low * gain * envelope;
  }
}

std::shared_ptr<const SoundClip> Make(std::vector<float> samples) {
  auto clip = std::make_shared<SoundClip>();
  clip->samples = std::move(samples);
  return clip;
}

// Twelve semitones double the frequency: 12 gives 880 Hz, -12 gives 220 Hz.
float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

}  // namespace engine::Synth
