/*
 * Sums the playing voices into the caller's buffer, one sample at a time. Play adds a voice, and
 * Render moves each voice through its clip, drops finished one-shots and passes the sum through
 * Limit. The limiter's gain carries over from one Render call to the next.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

float SoundClip::Seconds() const { return static_cast<float>(samples.size()) / Mixer::Rate; }

int Mixer::Play(std::shared_ptr<const SoundClip> clip, float volume, bool loop) {
  if (!clip || clip->samples.empty()) return 0;
  const int id = nextId_++;
  voices_.push_back({id, std::move(clip), 0, volume, loop});
  return id;
}

void Mixer::Stop(int voice) {
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void Mixer::StopAll() { voices_.clear(); }

void Mixer::Render(float* out, size_t count) {
  std::fill(out, out + count, 0.0f);
  if (paused_) return;
  for (Voice& v : voices_) {
    const std::vector<float>& samples = v.clip->samples;
    const float gain = muted_ ? 0.0f : v.volume;
    for (size_t i = 0; i < count; ++i) {
      if (v.position >= samples.size()) {
        if (!v.loop) break;
        v.position = 0;
      }
      out[i] += samples[v.position++] * gain;
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.clip->samples.size(); });
  Limit(out, count);
}

void Mixer::Limit(float* out, size_t count) {
  // One-pole return towards whole gain; no look-ahead, so no sample is delayed.
  static const float kReturn = 1.0f - std::exp(-1.0f / (Release * static_cast<float>(Rate)));
  for (size_t i = 0; i < count; ++i) {
    const float peak = std::fabs(out[i]);
    // The proportional step alone slows down as it nears 1; the added 1e-6 lets the gain arrive,
    // and min holds it there.
    if (gain_ < 1.0f) gain_ = std::min(1.0f, gain_ + (1.0f - gain_) * kReturn + 1e-6f);
    // A sum of 1.8 at gain 1 sets the gain to 0.9 / 1.8 = 0.5, so it leaves at 0.9.
    if (peak * gain_ > Ceiling) gain_ = Ceiling / peak;
    out[i] *= gain_;
  }
}

}  // namespace engine
