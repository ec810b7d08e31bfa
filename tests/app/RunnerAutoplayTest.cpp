/*
 * Tests the automatic player of the runner scene, both inside the test process and through the
 * built program. The fixture loads the scene, lets RunnerAutoplay play a number of levels and
 * returns its text report, which is then checked line by line against the loaded level list. The
 * command tests start herd with --autoplay and look at the exit code and output for an empty level
 * list, a normal run, a chosen start level and a refused player.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <regex>
#include <sstream>

#include "app/RunnerAutoplay.h"
#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "runner/LevelController.h"
#include "support/AppFixture.h"
#include "support/RunHerd.h"

namespace {

class RunnerAutoplayTest : public herd::test::AppTest {
 protected:
  // Returns the report of one complete play. It needs a scene called 'runner' in the build list,
  // since the index is dereferenced unchecked. Saved preferences and input state are cleared
  // before the scene loads, so that two plays start from equal conditions.
  std::string Play(int levels) {
    StartApp(true);
    engine::Prefs::DeleteAll();  // each play starts from level 0, the second one too
    engine::Input::Reset();
    app->LoadSceneNow(*app->BuildIndexOf("runner"));
    std::ostringstream out;
    EXPECT_TRUE(herd::RunnerAutoplay::Plays(*app));
    EXPECT_TRUE(herd::RunnerAutoplay(*app).Run(levels, out));
    return out.str();
  }
};

TEST_F(RunnerAutoplayTest, FinishesEveryShippedLevelAndRepeatsItself) {
  const std::string report = Play(12);
  std::istringstream in(report);
  // Must match a whole line. The groups are level, segments, obstacles, result and seconds, in the
  // order they are read below.
  static const std::regex form(R"(level=(\d+) segments=(\d+) obstacles=(\d+) result=(finished|crashed) seconds=(\d+\.\d\d))");
  int n = 0;
  for (std::string line; std::getline(in, line); ++n) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    // Reads the level list of the running scene, so the app must stay alive throughout this loop.
    const LevelItem& level = LevelController::instance->levelList[size_t(n)];
    EXPECT_EQ(std::stoi(m[1]), n);
    EXPECT_EQ(std::stoi(m[2]), level.map.length);
    EXPECT_EQ(size_t(std::stoi(m[3])), level.obstacleSetting.size());
    // Every shipped level leaves a lane free wherever obstacles stand.
    EXPECT_EQ(m[4], "finished") << line;
    EXPECT_GT(std::stod(m[5]), 1.0);
  }
  EXPECT_EQ(n, 12);
  // The first app is destroyed before Play starts another. The second report must equal the first
  // to the character, including the seconds, so play may not depend on real time or leftover
  // state.
  app.reset();
  EXPECT_EQ(Play(12), report);
}

// A level list with nothing in it lays no runway: that is a failure, not a finished level.
TEST(RunnerAutoplayCommand, AnEmptyLevelListFailsInsteadOfFinishing) {
  herd::test::TempDir content, data;
  std::filesystem::copy(HERD_CONTENT_DIR, content.Path(), std::filesystem::copy_options::recursive);
  const std::filesystem::path scene = content.Path() / "scenes/runner.json";
  std::ifstream in(scene);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Closed before the same file is opened again for writing.
  in.close();
  const size_t list = text.find("\"levelList\": [");
  ASSERT_NE(list, std::string::npos);
  // The list runs to the bracket that closes it; brackets inside it are balanced.
  size_t end = text.find('[', list);
  // Leaves end on the closing bracket. For [{"a": [1]}] the depth goes 1, 2, 1, 0 and the loop
  // stops at the last character.
  for (int depth = 0; end < text.size(); ++end) {
    if (text[end] == '[') ++depth;
    if (text[end] == ']' && --depth == 0) break;
  }
  // The count is end + 1 - list so that the closing bracket is replaced as well.
  text.replace(list, end + 1 - list, "\"levelList\": []");
  std::ofstream(scene, std::ios::trunc) << text;
  const herd::test::HerdRun run = herd::test::RunHerd({"--scene", "runner", "--autoplay", "--levels", "1", "--content-dir",
                                                       content.Path().string(), "--data-dir", data.Path().string()});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  // No level line may be printed for a level that was never played.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("autoplay: runner level 0 laid no runway to play (an empty level list?)"), std::string::npos)
      << run.err;
}

TEST(RunnerAutoplayCommand, TheRunnerSceneReportsOneLinePerLevel) {
  herd::test::TempDir data;
  const std::string command = std::string(HERD_BINARY) + " --scene runner --autoplay --levels 2 --data-dir " +
                              data.Path().string() + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 512> buf{};
  std::string out;
  while (std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
  EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 0);
  EXPECT_EQ(out.rfind("level=0 segments=14 ", 0), 0u) << out;
  EXPECT_NE(out.find("\nlevel=1 segments=17 "), std::string::npos) << out;
  // stderr is folded into this text, so exactly two newlines also means that no warning was
  // printed beside the two level lines.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

TEST(RunnerAutoplayCommand, StartsAtTheLevelAskedForAndRefusesThePuzzlesPlayers) {
  herd::test::TempDir data;
  const herd::test::HerdRun run = herd::test::RunHerd(
      {"--scene", "runner", "--autoplay", "--level", "3", "--data-dir", data.Path().string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Level 3 must be the first line, which shows that levels 0 to 2 were not played on the way.
  EXPECT_EQ(run.out.rfind("level=3 segments=23 ", 0), 0u) << run.out;
  const herd::test::HerdRun refused = herd::test::RunHerd(
      {"--scene", "runner", "--autoplay", "--player", "watcher", "--data-dir", data.Path().string()});
  EXPECT_EQ(refused.exitCode, 2);
  // The player is refused before any level is reported.
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "herd: --player watcher plays the puzzle; the runner's autoplayer has one habit (usual)\n");
}

}  // namespace
