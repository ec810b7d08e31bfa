#include "engine/audio/AudioOutput.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/audio/Mixer.h"

namespace engine {

namespace {
/// [Units: samples] Kept queued ahead of the device, and the most it may run ahead.
constexpr uint32_t kLead = Mixer::Rate / 12;
constexpr uint32_t kMostAhead = Mixer::Rate / 4;
/// ALSA's library prints its complaints (no card, no configuration) straight to stderr, dozens
/// while SDL looks for a device. A machine without sound is not an error: while the device is
/// being opened they are gathered into the one line that says so; later ones go to the log.
struct AlsaComplaints {
  bool gathering = false;
  int count = 0;
  std::string first;
};
AlsaComplaints& Complaints() {
  static AlsaComplaints complaints;
  return complaints;
}

void AlsaComplaint(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  AlsaComplaints& c = Complaints();
  if (!c.gathering) {
    Log::Info(std::string("sound: ") + text);
    return;
  }
  if (c.count++ == 0) c.first = text;
}

/// The one line for a machine without sound.
void NoSound(const std::string& why) {
  AlsaComplaints& c = Complaints();
  std::string line = "no sound: " + why;
  if (c.count > 0)
    line += " (ALSA: " + c.first + (c.count > 1 ? ", and " + std::to_string(c.count - 1) + " more" : std::string()) + ")";
  Log::Info(line);
}

void QuietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  // The same library SDL loads; kept loaded for the handler's sake.
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&AlsaComplaint);
}

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(Mixer& mixer) {
  QuietAlsa();
  Complaints() = {true, 0, {}};
  struct StopGathering {
    ~StopGathering() { Complaints().gathering = false; }
  } stop;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    NoSound(SDL_GetError());
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = Mixer::Rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    NoSound(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(device, 0);
  return std::unique_ptr<AudioOutput>(new AudioOutput(mixer, device));
}

AudioOutput::AudioOutput(Mixer& mixer, uint32_t device) : mixer_(mixer), device_(device) {
  hook_ = Application::Current().AddStageHook(FrameStage::Render, [this] { Pump(Time::UnscaledDeltaTime()); });
}

AudioOutput::~AudioOutput() {
  if (Application::Exists()) Application::Current().RemoveStageHook(hook_);
  // Let the last sounds play out, but never hold the exit for long.
  for (int waited = 0; waited < 250 && SDL_GetQueuedAudioSize(device_) > 0; waited += 5) SDL_Delay(5);
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Pump(float seconds) {
  owed_ += static_cast<double>(std::max(seconds, 0.0f)) * Mixer::Rate;
  auto count = static_cast<uint32_t>(owed_);
  owed_ -= count;
  const uint32_t queued = SDL_GetQueuedAudioSize(device_) / sizeof(float);
  if (queued + count < kLead) count = kLead - queued;
  if (count == 0) return;
  std::vector<float> samples(count);
  mixer_.Render(samples.data(), count);
  if (queued > kMostAhead) return;  // far ahead of the device: heard late is worse than unheard
  SDL_QueueAudio(device_, samples.data(), count * sizeof(float));
}

}  // namespace engine
