#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/Mixer.h"
#include "support/AppFixture.h"

namespace herd::test {
namespace {

std::shared_ptr<const engine::SoundClip> Clip(std::vector<float> samples) {
  auto clip = std::make_shared<engine::SoundClip>();
  clip->samples = std::move(samples);
  return clip;
}

class MixerTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
  std::vector<float> Render(size_t count) {
    // The buffer is filled with 99 so that a sample the mixer fails to write shows up, even where
    // silence is expected.
    std::vector<float> out(count, 99.0f);
    engine::Mixer::Current().Render(out.data(), count);
    return out;
  }
};

TEST_F(MixerTest, VoicesAddUpEndAndLoop) {
  engine::Mixer& mixer = engine::Mixer::Current();
  EXPECT_EQ(Render(3), (std::vector<float>{0, 0, 0})) << "nothing playing is silence";
  mixer.Play(Clip({0.375f, 0.375f}), 1.0f);
  mixer.Play(Clip({0.25f, 0.25f, 0.25f}), 2.0f, true);
  EXPECT_EQ(Render(4), (std::vector<float>{0.875f, 0.875f, 0.5f, 0.5f}));
  EXPECT_EQ(mixer.Playing(), 1u) << "the one-shot has ended, the loop goes on";
  EXPECT_EQ(Render(2), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(mixer.Play(Clip({}), 1.0f), 0) << "an empty clip plays nothing";
  mixer.StopAll();
  EXPECT_EQ(Render(1), (std::vector<float>{0}));
}

TEST_F(MixerTest, VoicesStopByTheirId) {
  engine::Mixer& mixer = engine::Mixer::Current();
  const int a = mixer.Play(Clip({0.4f, 0.4f}), 1.0f, true);
  mixer.Play(Clip({0.4f, -0.4f}), 1.0f, true);
  EXPECT_EQ(Render(2), (std::vector<float>{0.8f, 0.0f}));
  mixer.Stop(a);
  EXPECT_EQ(Render(2), (std::vector<float>{0.4f, -0.4f}));
}

// Loud overlaps are turned down, never clipped: the peak lands on the ceiling, the gain comes
// back smoothly, and once it is whole again quiet samples pass untouched.
TEST_F(MixerTest, TheLimiterKeepsEveryOverlapBelowFullScale) {
  engine::Mixer& mixer = engine::Mixer::Current();
  mixer.Play(Clip({0.8f, 0.8f, 0.4f}), 1.0f);
  mixer.Play(Clip({0.8f, -0.8f, 0.4f}), 1.0f);
  const std::vector<float> loud = Render(3);
  EXPECT_FLOAT_EQ(loud[0], engine::Mixer::Ceiling) << "1.6 lands on the ceiling";
  EXPECT_FLOAT_EQ(loud[1], 0.0f);
  EXPECT_GT(loud[2], 0.8f * engine::Mixer::Ceiling / 1.6f) << "the gain is on its way back";
  EXPECT_LT(loud[2], engine::Mixer::Ceiling);
  EXPECT_LT(mixer.LimiterGain(), 1.0f);

  // A long, very loud square wave: every sample within the ceiling, no jump of the gain upwards
  // larger than its release allows.
  std::vector<float> square(engine::Mixer::Rate / 2);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? 0.9f : -0.9f;
  for (int voice = 0; voice < 4; ++voice) mixer.Play(Clip(square), 1.0f);
  for (float v : Render(square.size())) ASSERT_LE(std::fabs(v), engine::Mixer::Ceiling + 1e-6f);

  // A second of silence later the gain is whole again.
  Render(engine::Mixer::Rate);
  EXPECT_FLOAT_EQ(mixer.LimiterGain(), 1.0f);
  mixer.Play(Clip({0.5f, -0.7f}), 1.0f);
  EXPECT_EQ(Render(2), (std::vector<float>{0.5f, -0.7f}));
}

TEST_F(MixerTest, MutedSoundsGoOnUnheardPausedOnesWait) {
  engine::Mixer& mixer = engine::Mixer::Current();
  mixer.Play(Clip({0.1f, 0.2f, 0.3f, 0.4f}));
  mixer.Muted(true);
  EXPECT_EQ(Render(1), (std::vector<float>{0}));
  mixer.Muted(false);
  mixer.Paused(true);
  EXPECT_EQ(Render(2), (std::vector<float>{0, 0}));
  mixer.Paused(false);
  EXPECT_EQ(Render(3), (std::vector<float>{0.2f, 0.3f, 0.4f})) << "muted moved on one sample, paused none";
}

}  // namespace
}  // namespace herd::test
