#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/Application.h"

namespace engine {

/// A sound's samples: mono, at Mixer::Rate, in -1..1.
struct SoundClip {
  std::vector<float> samples;
  /// [Units: s]
  float Seconds() const;
};

/// Mixes the playing sounds of the application into one mono stream. Whoever owns the audio
/// device pulls samples with `Render`; without a device nobody pulls and nothing is heard,
/// which is not an error. Knows nothing of what the sounds mean. Main thread only.
class Mixer final : public Service {
 public:
  /// [Units: samples per second]
  static constexpr int Rate = 44100;

  /// The application's mixer, created if needed.
  static Mixer& Current() { return Application::Current().GetService<Mixer>(); }

  /// Starts `clip` at `volume` (1 as recorded), once or looping until stopped. Returns the
  /// voice's id for `Stop`; 0 for an empty clip, which plays nothing.
  int Play(std::shared_ptr<const SoundClip> clip, float volume = 1.0f, bool loop = false);
  void Stop(int voice);
  void StopAll();
  /// Voices still sounding (looping ones included).
  size_t Playing() const { return voices_.size(); }

  /// Muted: every sound keeps going, unheard.
  void Muted(bool muted) { muted_ = muted; }
  bool Muted() const { return muted_; }
  /// Paused: silence, and every sound waits where it is.
  void Paused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }

  /// Writes the next `count` samples of the mix to `out` and moves every voice on by as much
  /// (unless paused); finished one-shot voices end. The mix passes a peak limiter: a sample
  /// that would pass `Ceiling` turns the gain down at once, so that it lands on the ceiling,
  /// and the gain comes back over `Release`; while the gain is whole, samples within the
  /// ceiling pass unchanged. Nothing is ever clipped.
  void Render(float* out, size_t count);

  /// The loudest sample the limiter lets out (about -0.9 dB full scale).
  static constexpr float Ceiling = 0.9f;
  /// [Units: s] Time constant of the gain's return after a loud peak.
  static constexpr float Release = 0.08f;
  /// The limiter's gain now (1: nothing turned down).
  float LimiterGain() const { return gain_; }

 private:
  struct Voice {
    int id;
    std::shared_ptr<const SoundClip> clip;
    size_t position;
    float volume;
    bool loop;
  };
  void Limit(float* out, size_t count);

  std::vector<Voice> voices_;
  int nextId_ = 1;
  bool muted_ = false;
  bool paused_ = false;
  float gain_ = 1.0f;
};

}  // namespace engine
