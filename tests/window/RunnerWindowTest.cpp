#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Prefs.h"
#include "engine/image/Image.h"
#include "support/AppFixture.h"
#include "support/DiskAudio.h"
#include "support/RunHerd.h"

namespace {

using engine::Image;

/// Mean x of the pixels of rows [y0, y1) that pass `test`, and how many passed.
template <class Test>
std::pair<double, int> Centroid(const Image& image, int y0, int y1, Test test) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < image.Width; ++x)
      if (test(image.Channel(x, y, 0), image.Channel(x, y, 1), image.Channel(x, y, 2))) {
        sum += x;
        ++n;
      }
  return {n ? sum / n : 0, n};
}

bool Runway(int r, int g, int b) { return std::abs(r - g) < 20 && b > r && b - r < 40 && r > 70 && r < 190; }
/// The runner's red shirt and blue overalls.
bool Player(int r, int g, int b) { return (r > 170 && g < 120 && b < 110) || (b > 120 && r < 90 && g < 130 && b > g + 40); }
bool Sky(int r, int g, int b) { return b > 200 && r < 160 && g > 170; }
bool White(int r, int g, int b) { return r > 225 && g > 225 && b > 225; }
/// The progress bar's fill.
bool Gold(int r, int g, int b) { return r > 220 && g > 170 && g < 230 && b < 110; }

/// The real `herd` plays the runner scene in a window of the virtual display: the start card
/// waits for the player, a drag to the right starts the run and moves the player a lane over,
/// and the HUD's bar fills as the player runs.
class RunnerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (scripts/test.sh starts a virtual one)";
  }
  herd::test::TempDir dir;
};

TEST_F(RunnerWindowTest, TheStartCardWaitsForTheSwipeThatStartsTheRunAndTheBarFollowsIt) {
  const std::string d = dir.Path().string() + "/";
  dir.Write("play.txt", "wait 0.5\nshot " + d + "before.png\nwait 1.5\nshot " + d + "ready.png\n" +
                            "drag 0.5 0.7 0.85 0.7\nwait 1.5\nshot " + d + "right.png\n");
  const herd::test::HerdRun run = herd::test::RunHerd({"--scene", "runner", "--script", d + "play.txt", "--data-dir", d + "data"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  auto load = [&](const char* name) {
    auto image = Image::Load(d + name);
    EXPECT_TRUE(image) << image.Error();
    return image ? *image : Image{};
  };
  const Image before = load("before.png"), ready = load("ready.png"), right = load("right.png");
  for (const Image* shot : {&before, &ready, &right}) {
    ASSERT_EQ(shot->Width, 540);
    ASSERT_EQ(shot->Height, 960);
    // Sky above, the runway below, the runner on it.
    EXPECT_GT(Centroid(*shot, 80, 170, Sky).second, 20000);
    EXPECT_GT(Centroid(*shot, 450, 800, Player).second, 1500);
  }
  // The start card's white lines ("Level 1", the hint) above the runner, before and after the
  // start signal: the run waits for the player.
  EXPECT_GT(Centroid(ready, 180, 460, White).second, 2000);
  EXPECT_NEAR(Centroid(ready, 450, 800, Player).first, 270, 25);
  EXPECT_EQ(Centroid(ready, 30, 60, Gold).second, 0) << "nothing run yet";
  // Running a lane to the right: the card is gone, the camera follows the runner part of the
  // way across (the lanes stay in view) and the bar is part filled.
  EXPECT_LT(Centroid(right, 180, 460, White).second, 600);
  EXPECT_GT(Centroid(right, 450, 800, Player).first, 310);
  EXPECT_LT(Centroid(right, 450, 800, Player).first, 440);
  EXPECT_GT(Centroid(right, 700, 960, Runway).second, 60000) << "the runway under the runner";
  EXPECT_GT(Centroid(right, 30, 60, Gold).second, 150);
  // The game stored nothing but the hint seen: the level index waits for a win.
  engine::Prefs::Open(dir.Path() / "data");
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 0);
  EXPECT_EQ(engine::Prefs::GetInt("runnerHintSeen"), 1);
  engine::Prefs::Close();
}

/// The loudest sample of each tenth of a second.
std::vector<float> Peaks(const std::vector<float>& samples) {
  std::vector<float> peaks;
  for (size_t i = 0; i < samples.size(); i += 4410) {
    float peak = 0;
    for (size_t j = i; j < std::min(samples.size(), i + 4410); ++j) peak = std::max(peak, std::abs(samples[j]));
    peaks.push_back(peak);
  }
  return peaks;
}

TEST_F(RunnerWindowTest, StepsAndTheCrashReachTheAudioDeviceAndThePuzzlesMuteSwitchSilencesThem) {
  // Through SDL's disk driver, which writes what the device would play to a file in real time:
  // the script keeps the clock's pace, so the device hears the run as long as it lasts.
  // Level 1 run straight on: footsteps, then the barrier across the centre lane.
  const std::string d = dir.Path().string() + "/";
  dir.Write("play.txt", "wait 1.2\ntap 0.5 0.7\nwait 8\n");
  for (bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "muted" : "sound on");
    std::filesystem::remove_all(dir.Path() / "data");
    if (muted) {
      engine::Prefs::Open(dir.Path() / "data");
      engine::Prefs::SetInt("soundMuted", 1);
      engine::Prefs::Close();
    }
    const std::string audio = d + "audio.raw";
    std::filesystem::remove(audio);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    const herd::test::HerdRun run =
        herd::test::RunHerd({"--scene", "runner", "--size", "270x480", "--realtime", "--script", d + "play.txt",
                             "--data-dir", d + "data"});
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<float> peaks = Peaks(herd::test::ReadDiskAudio(audio));
    ASSERT_GT(peaks.size(), 20u) << "the device played for a while";
    const float loudest = *std::max_element(peaks.begin(), peaks.end());
    if (muted) {
      EXPECT_LT(loudest, 1e-6f);
      continue;
    }
    // The crash is the loudest moment, well above the steps; steps sound in many tenths.
    EXPECT_GT(loudest, 0.3f);
    EXPECT_LE(loudest, 1.0f);
    const auto stepped = std::count_if(peaks.begin(), peaks.end(), [](float p) { return p > 0.02f && p < 0.25f; });
    EXPECT_GT(stepped, 10);
  }
}

}  // namespace
