#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Prefs.h"
#include "engine/image/Image.h"
#include "support/AppFixture.h"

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
bool Player(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
bool Sky(int r, int g, int b) { return b > 200 && r < 160 && g > 170; }

/// The real `herd` plays the runner scene in a window of the virtual display: the run starts
/// a second after the level is built, and a drag to the right moves the player a lane over.
class RunnerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (scripts/test.sh starts a virtual one)";
  }
  herd::test::TempDir dir;
};

TEST_F(RunnerWindowTest, TheRunnerRunsDownTheRunwayAndADragMovesItALaneOver) {
  const std::string d = dir.Path().string() + "/";
  dir.Write("play.txt", "wait 0.5\nshot " + d + "before.png\nwait 1.5\nshot " + d + "running.png\n" +
                            "drag 0.5 0.7 0.85 0.7\nwait 0.6\nshot " + d + "right.png\n");
  const std::string command = std::string(HERD_BINARY) + " --scene runner --script " + d + "play.txt --data-dir " +
                              d + "data 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  std::array<char, 512> buffer{};
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = pipe ? ::pclose(pipe) : -1;
  ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << output;

  auto load = [&](const char* name) {
    auto image = Image::Load(d + name);
    EXPECT_TRUE(image) << image.Error();
    return image ? *image : Image{};
  };
  const Image before = load("before.png"), running = load("running.png"), right = load("right.png");
  for (const Image* shot : {&before, &running, &right}) {
    ASSERT_EQ(shot->Width, 540);
    ASSERT_EQ(shot->Height, 960);
    // Sky above, the runway below, the white runner on it.
    EXPECT_GT(Centroid(*shot, 0, 200, Sky).second, 50000);
    EXPECT_GT(Centroid(*shot, 450, 800, Player).second, 1500);
  }
  // Once running, the start piece is behind the camera and the runway fills the bottom.
  EXPECT_GT(Centroid(running, 700, 960, Runway).second, 100000);
  // Before the start the runner stands in the middle of the picture, at the centre lane.
  EXPECT_NEAR(Centroid(before, 450, 800, Player).first, 270, 25);
  // A lane to the right: the camera follows the runner, so the runway slides to the left.
  EXPECT_NEAR(Centroid(running, 700, 960, Runway).first, 270, 20);
  EXPECT_LT(Centroid(right, 700, 960, Runway).first, Centroid(running, 700, 960, Runway).first - 40);
  // The game stored nothing but the level index.
  engine::Prefs::Open(dir.Path() / "data");
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 0);
  engine::Prefs::Close();
}

}  // namespace
