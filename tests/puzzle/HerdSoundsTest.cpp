#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/Mixer.h"
#include "puzzle/HerdSounds.h"
#include "puzzle/SoundSynth.h"
#include "support/AppFixture.h"

namespace herd::test {
namespace {

constexpr float kLoudestAmbient = 1.0f;

size_t PeakAt(const engine::SoundClip& clip) {
  size_t at = 0;
  for (size_t i = 0; i < clip.samples.size(); ++i)
    if (std::fabs(clip.samples[i]) > std::fabs(clip.samples[at])) at = i;
  return at;
}

class HerdSoundsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

// The loudest moment a level can make: the meadow underneath (as loud as its field allows), a tap's pop, a killer's buzz and a
// meal's chomp with their peaks on one sample, and the end tune on top. Mixed as recorded they
// pass full scale; through the mixer every sample stays below it.
TEST_F(HerdSoundsTest, TheLoudestOverlapOfTheShippedSoundsStaysBelowFullScale) {
  using V = HerdSounds::Volumes;
  struct Voice {
    SoundSynth::Clip clip;
    float volume;
  };
  const std::vector<Voice> voices = {{SoundSynth::Tap(), V::tap},         {SoundSynth::KillerDeath(), V::killerDeath},
                                     {SoundSynth::Meal(), V::meal},       {SoundSynth::Miss(), V::miss},
                                     {SoundSynth::Win(), V::end}};
  const auto ambient = SoundSynth::Ambient();
  size_t latest = 0;
  for (const Voice& v : voices) latest = std::max(latest, PeakAt(*v.clip));
  float asRecorded = std::fabs(ambient->samples[PeakAt(*ambient)]) * kLoudestAmbient;
  for (const Voice& v : voices) asRecorded += std::fabs(v.clip->samples[PeakAt(*v.clip)]) * v.volume;
  EXPECT_GT(asRecorded, 1.0f) << "the overlap would clip without the limiter";

  engine::Mixer& mixer = engine::Mixer::Current();
  mixer.Play(ambient, kLoudestAmbient, true);
  // Each sound starts so that its peak falls on the sample `latest`.
  std::vector<float> out(latest + engine::Mixer::Rate * 3);
  size_t rendered = 0;
  std::vector<std::pair<size_t, const Voice*>> starts;
  for (const Voice& v : voices) starts.emplace_back(latest - PeakAt(*v.clip), &v);
  std::sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [start, voice] : starts) {
    mixer.Render(out.data() + rendered, start - rendered);
    rendered = start;
    mixer.Play(voice->clip, voice->volume);
  }
  mixer.Render(out.data() + rendered, out.size() - rendered);
  float loudest = 0;
  for (float s : out) loudest = std::max(loudest, std::fabs(s));
  EXPECT_LT(loudest, 1.0f);
  EXPECT_LE(loudest, engine::Mixer::Ceiling + 1e-6f);
  EXPECT_GT(loudest, 0.5f) << "the overlap is still loud";
}

}  // namespace
}  // namespace herd::test
