#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Prefs.h"
#include "engine/image/Image.h"
#include "support/AppFixture.h"
#include "support/DiskAudio.h"

namespace {

using engine::Image;

struct Rgb {
  int r, g, b;
};

Rgb At(const Image& image, int x, int y) {
  return {image.Channel(x, y, 0), image.Channel(x, y, 1), image.Channel(x, y, 2)};
}

bool Near(Rgb a, Rgb b, int tolerance = 12) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

/// Pixels of a region (picture coordinates, rows from the top) that pass `test`.
template <class Test>
int Count(const Image& image, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += test(At(image, x, y));
  return n;
}

/// The topmost row of `x0..x1` with at least `atLeast` pixels passing `test`, or -1.
template <class Test>
int TopRow(const Image& image, int x0, int x1, int atLeast, Test test) {
  for (int y = 0; y < image.Height; ++y)
    if (Count(image, x0, y, x1, y + 1, test) >= atLeast) return y;
  return -1;
}

bool White(Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; }
bool Grass(Rgb c) { return c.g > c.r + 25 && c.g > c.b + 25; }
bool Wood(Rgb c) { return c.r > c.g + 20 && c.g > c.b + 15; }
/// The floor's grass in full light, and in a shadow.
bool LitFloor(Rgb c) { return Grass(c) && c.g > 200; }
bool Shaded(Rgb c) { return Grass(c) && c.g > 125 && c.g < 175 && c.r < 125; }
bool Red(Rgb c) { return c.r > 150 && c.g < 90 && c.b < 90; }

/// The real `herd` in a window of a virtual X display, played by a script as a person plays:
/// the start screen, the play button, a camera switch, taps on the herd until the level ends,
/// the end screen. Screenshots are checked on regions the scene's layout fixes (the 1080x1920
/// canvas shown at half size in the 540x960 phone window), not against a golden picture.
class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (scripts/test.sh starts a virtual one)";
  }

  int RunHerd(const std::string& script, std::string& output, const std::string& extra = "",
              const std::string& environment = "") {
    dir.Write("play.txt", script);
    const std::string command = environment + " " + std::string(HERD_BINARY) + " --script " + Path("play.txt") + " --seed 11 --data-dir " +
                                Path("data") + " " + extra + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 512> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    const int status = pipe ? ::pclose(pipe) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Path(const std::string& name) const { return (dir.Path() / name).string(); }
  Image Shot(const std::string& name) const {
    auto image = Image::Load(Path(name));
    EXPECT_TRUE(image) << image.Error();
    return image ? *image : Image{};
  }

  herd::test::TempDir dir;
};

// The README's screenshot command, with the script it ships, draws off-screen: no display needed.
TEST(ShippedScripts, TheScreenshotScriptRunsWithoutADisplay) {
  herd::test::TempDir dir;
  const std::string shot = (dir.Path() / "shot.png").string();
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(HERD_BINARY) + " --level 8 --script " +
                              HERD_SOURCE_DIR "/docs/scripts/shot.txt --screenshot " + shot + " --frames 1 --size 135x240 --data-dir " +
                              (dir.Path() / "data").string() + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  std::array<char, 512> buffer{};
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = pipe ? ::pclose(pipe) : -1;
  ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << output;
  auto image = Image::Load(shot);
  ASSERT_TRUE(image) << image.Error();
  EXPECT_EQ(image->Width, 135);
}

TEST_F(GameWindowTest, ALevelPlayedInTheWindowShowsArenaHerdCountersAndEndScreen) {
  const std::string d = dir.Path().string() + "/";
  std::string output;
  const int code = RunHerd("wait 0.5\n"
                           "shot " + d + "start.png\n"
                           "press Play Button\n"
                           "wait 3\n"
                           "shot " + d + "play.png\n"
                           "press Pause Button\n"
                           "press Follow Farmer\n"
                           "press Resume Button\n"
                           "tap-animals 60\n"
                           "wait 1.5\n"
                           "shot " + d + "end.png\n",
                           output);
  ASSERT_EQ(code, 0) << output;

  const Image start = Shot("start.png"), play = Shot("play.png"), end = Shot("end.png");
  for (const Image* shot : {&start, &play, &end}) {
    ASSERT_EQ(shot->Width, 540);
    ASSERT_EQ(shot->Height, 960);
  }

  // Start screen: the green play button (520x160 canvas units, 100 below the centre), the white
  // title above it, the scene dimmed under the overlay.
  EXPECT_TRUE(Near(At(start, 160, 560), {64, 158, 77}));
  EXPECT_GT(Count(start, 160, 270, 380, 350, White), 300) << "title";

  // In play: the arena (grass inside a wooden fence) with the herd on it, below the counters.
  EXPECT_GE(TopRow(play, 240, 300, 10, Wood), 140) << "the north fence is below the icons";
  EXPECT_GT(Count(play, 120, 260, 420, 620, Grass), 40000) << "arena floor";
  EXPECT_GT(Count(play, 0, 400, 60, 700, Wood), 1500) << "west fence";
  // The floor is lit (it throws no shadow on itself) and the animals' shadows fall on it.
  EXPECT_GT(Count(play, 120, 260, 420, 620, LitFloor), 40000) << "lit floor";
  EXPECT_GT(Count(play, 70, 240, 470, 640, Shaded), 400) << "animal shadows on the floor";
  EXPECT_GT(Count(play, 60, 230, 480, 640, [](Rgb c) { return !Grass(c) && !Wood(c); }), 2500) << "the herd";
  // The counters at the top: one red killer icon, two pale icons for the allowance below it.
  EXPECT_GT(Count(play, 230, 10, 310, 75, Red), 800) << "killer icon";
  EXPECT_GT(Count(play, 200, 80, 340, 135, White), 1200) << "allowance icons";
  // The camera switches live on the pause panel: nothing at the bottom left.
  EXPECT_LT(Count(start, 0, 885, 360, 960, White), 100) << "no switches on the screen";
  // The first start explains the killers and the two rows of icons, below the play button.
  EXPECT_GT(Count(start, 20, 680, 520, 860, Red), 400) << "the hint's killer icon";
  EXPECT_LT(Count(play, 0, 815, 540, 960, Wood), 20) << "no fence or animal under the pause button and level";
  // The level being played, at the bottom right.
  EXPECT_GT(Count(play, 350, 890, 530, 945, White), 150) << "level number";

  // End screen: the blue next button where the play button was, the result text above, and
  // the counters still drawn with the killer marked.
  EXPECT_TRUE(Near(At(end, 160, 560), {64, 115, 191}));
  EXPECT_GT(Count(end, 110, 375, 430, 435, White), 600) << "result text";
  auto dark = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 40; };
  EXPECT_GT(Count(end, 230, 10, 310, 75, [](Rgb c) { return c.r > 90 && c.g < 60; }), 300) << "killer icon";
  EXPECT_GT(Count(end, 230, 10, 310, 75, dark), Count(play, 230, 10, 310, 75, dark) + 100) << "the dead killer's mark";

  // The farmer switch stored the player-only view.
  engine::Prefs::Open(dir.Path() / "data");
  EXPECT_EQ(engine::Prefs::GetInt("cameraOnlyPlayer"), 1);
  engine::Prefs::Close();
}

TEST_F(GameWindowTest, OnADesktopWindowTheCountersAndSwitchesStayOffTheArena) {
  const std::string d = dir.Path().string() + "/";
  std::string output;
  ASSERT_EQ(RunHerd("wait 0.5\npress Play Button\nwait 4\nshot " + d + "wide.png\n", output, "--size 1280x720 --level 33"),
            0)
      << output;
  const Image wide = Shot("wide.png");
  ASSERT_EQ(wide.Width, 1280);
  // Wide screens put the counters in a column at the top left and the arena right of it: the
  // icons' place and the bottom left show no fence, and the arena's grass is whole.
  EXPECT_GT(Count(wide, 40, 30, 420, 80, Red), 3000) << "the killer icons";
  EXPECT_GT(Count(wide, 40, 120, 420, 170, White), 3000) << "the allowance icons";
  EXPECT_LT(Count(wide, 20, 20, 450, 200, Wood), 20) << "no fence under the counters";
  EXPECT_LT(Count(wide, 20, 520, 460, 700, Wood), 20) << "no fence at the bottom left";
  EXPECT_GT(Count(wide, 500, 0, 1280, 720, Wood), 30000) << "the whole fence";
  EXPECT_GT(Count(wide, 1080, 630, 1260, 690, White), 150) << "level number";
  // The fence's top and bottom rows lie inside the window.
  const int north = TopRow(wide, 600, 1200, 200, Wood);
  EXPECT_GT(north, 2);
}

/// Pixels whose channels differ by more than `tolerance` between two pictures of one size.
int Differing(const Image& a, const Image& b, int tolerance) {
  int n = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) n += !Near(At(a, x, y), At(b, x, y), tolerance);
  return n;
}

TEST_F(GameWindowTest, TheGlEsDialectDrawsWhatDesktopGlDraws) {
  // The browser's dialect run natively (HERD_GL=es on Mesa): the scene, its shadows, the UI's
  // text and sprites, the multisampled target, its resolve and the read-back all go through
  // GL ES 3.0. The desktop layout draws with the same calls, so the phone's is enough.
  const std::string d = dir.Path().string() + "/";
  std::map<std::string, std::string> outputs;
  for (const std::string dialect : {"desktop", "es"}) {
    std::filesystem::remove_all(dir.Path() / "data");  // the same first start for both
    const std::string script =
        "wait 0.3\nshot " + d + dialect + "-start.png\npress Play Button\nwait 1.5\nshot " + d + dialect + "-play.png\n";
    ASSERT_EQ(RunHerd(script, outputs[dialect], "--verbose", dialect == "es" ? "HERD_GL=es" : "HERD_GL="), 0)
        << outputs[dialect];
  }
  EXPECT_NE(outputs["desktop"].find("window: OpenGL 3.3 core asked, got "), std::string::npos) << outputs["desktop"];
  EXPECT_NE(outputs["es"].find("window: OpenGL ES 3.0 asked, got OpenGL ES"), std::string::npos) << outputs["es"];
  for (const char* shot : {"start", "play"}) {
    SCOPED_TRACE(shot);
    const Image desktop = Shot(std::string("desktop-") + shot + ".png");
    const Image es = Shot(std::string("es-") + shot + ".png");
    ASSERT_EQ(es.Width, 540);
    ASSERT_EQ(es.Height, 960);
    ASSERT_EQ(desktop.Width, 540);
    ASSERT_EQ(desktop.Height, 960);
    // The same rasteriser: the same picture, give or take a rounding in a few edge pixels.
    EXPECT_LT(Differing(desktop, es, 8), 540 * 960 / 1000);
  }
  EXPECT_GT(Count(Shot("es-start.png"), 160, 270, 380, 350, White), 300) << "the title's text";
}

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

TEST_F(GameWindowTest, SoundReachesTheAudioDeviceAndTheMuteSwitchSilencesIt) {
  // Through SDL's disk driver, which writes what the device would play to a file in real time.
  struct Case {
    const char* name;
    bool taps, muted;
    float peakAbove, peakBelow;
  };
  const Case cases[] = {
      {"the meadow alone is quiet", false, false, 0.003f, 0.2f},
      {"taps, a killer's end and the tune are loud", true, false, 0.3f, 1.01f},
      {"muted, nothing is heard", true, true, -1.0f, 1e-6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.Path() / "data");
    if (c.muted) {
      engine::Prefs::Open(dir.Path() / "data");
      engine::Prefs::SetInt("soundMuted", 1);
      engine::Prefs::Close();
    }
    const std::string audio = Path("audio.raw");
    std::filesystem::remove(audio);
    std::string output;
    const std::string script = c.taps ? "wait 0.5\npress Play Button\nwait 3.2\ntap-animals 30\nwait 1.6\n"
                                      : "wait 0.5\npress Play Button\nwait 2\n";
    // The disk driver writes in real time: the script keeps the clock's pace so the device hears it all.
    ASSERT_EQ(RunHerd(script, output, "--realtime", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + audio), 0) << output;
    const std::vector<float> samples = herd::test::ReadDiskAudio(audio);
    ASSERT_GT(samples.size(), 44100u / 2) << "the device played for a while";
    EXPECT_GT(Peak(samples), c.peakAbove);
    EXPECT_LT(Peak(samples), c.peakBelow);
  }
}

TEST_F(GameWindowTest, AScriptThatCannotGoOnStopsWithItsLine) {
  std::string output;
  EXPECT_EQ(RunHerd("wait 0.1\npress No Such Button\n", output), 1);
  EXPECT_NE(output.find("play.txt:2: no shown interface element 'No Such Button'"), std::string::npos) << output;
}

}  // namespace
