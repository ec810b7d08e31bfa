/*
 * Feeds short hand-made clips to the app's current mixer and compares the rendered samples
 * exactly. Each Render call moves the playing voices on, so the order and size of the calls decide
 * what the next one returns. The fixture starts an app for each test, so each begins with no
 * voices.
 */
#include <gtest/gtest.h>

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
  mixer.Play(Clip({0.5f, 0.5f}), 1.0f);
  mixer.Play(Clip({0.25f, 0.25f, 0.25f}), 2.0f, true);
  // The first two samples are 0.5 * 1 + 0.25 * 2 = 1. Then the one-shot is over and the loop alone
  // gives 0.5, wrapping round at the fourth sample.
  EXPECT_EQ(Render(4), (std::vector<float>{1.0f, 1.0f, 0.5f, 0.5f}));
  EXPECT_EQ(mixer.Playing(), 1u) << "the one-shot has ended, the loop goes on";
  EXPECT_EQ(Render(2), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(mixer.Play(Clip({}), 1.0f), 0) << "an empty clip plays nothing";
  mixer.StopAll();
  EXPECT_EQ(Render(1), (std::vector<float>{0}));
}

TEST_F(MixerTest, TheMixIsClippedAndVoicesStopByTheirId) {
  engine::Mixer& mixer = engine::Mixer::Current();
  const int a = mixer.Play(Clip({0.8f, 0.8f}), 1.0f, true);
  mixer.Play(Clip({0.8f, -0.8f}), 1.0f, true);
  // The sums are 1.6, clipped to 1, and 0.8 - 0.8 = 0. Both loops are two samples long, so they
  // are back at their start for the next render.
  EXPECT_EQ(Render(2), (std::vector<float>{1.0f, 0.0f}));
  mixer.Stop(a);
  EXPECT_EQ(Render(2), (std::vector<float>{0.8f, -0.8f}));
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
