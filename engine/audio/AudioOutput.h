#pragma once
#include <cstdint>
#include <memory>

namespace engine {

class Mixer;

/// The audio device, through SDL's queued audio: after every frame it hands the device as many
/// of the mixer's samples as the frame lasted, keeping a short lead so the sound never starves
/// and never lags far behind (a frame far ahead of the device renders its samples unheard).
/// Under SDL's disk driver (SDL_AUDIODRIVER=disk) the samples go to a file, which is how the
/// tests listen. Closing lets what is queued play out (at most a quarter second).
class AudioOutput {
 public:
  /// Opens the default device (mono, float samples at Mixer::Rate); nothing, with an info
  /// line, when there is none (headless machines, CI), which is not an error.
  static std::unique_ptr<AudioOutput> Open(Mixer& mixer);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  /// Hands the device `seconds` of the mix (called by the frame's render stage).
  void Pump(float seconds);

 private:
  AudioOutput(Mixer& mixer, uint32_t device);
  Mixer& mixer_;
  uint32_t device_;
  double owed_ = 0;
  int hook_ = 0;
};

}  // namespace engine
