/*
 * Tests the runway tool in-process against a tiny content folder. SetUp writes a build list, one
 * segment template and a runner scene, and Run calls herd::RunRunwayTool on that folder and
 * collects the exit code and both streams. Because the one segment kind turns right by 90 degrees,
 * positions can be worked out by hand and a fourth segment closes a square. The tests cover the
 * text report, JSON, the --check mode and refused arguments.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/RunwayTool.h"
#include "support/AppFixture.h"

namespace {

struct ToolRun {
  int code;
  std::string out, err;
};

/// A runner scene of one segment kind that turns right by 90 degrees, no end piece, one level.
class RunwayToolTest : public ::testing::Test {
 protected:
  // Runs before each test, and each test has its own fixture object, so a test may overwrite these
  // files without affecting another. With a single entry in allRunwayItems the seed cannot change
  // which piece is chosen. The one level has length 4 and seed 9, the values that the --level 0
  // tests expect.
  void SetUp() override {
    dir.Write("build.json", R"({"scenes": ["scenes/runner.json"]})");
    dir.Write("templates/runner/turn.json", R"({"name": "Turn", "children": [
      {"name": "Cube"}, {"name": "start"}, {"name": "end", "transform": {"position": [0, 0, 30]}},
      {"name": "left", "transform": {"position": [-10, 0, 15]}}, {"name": "center", "transform": {"position": [0, 0, 15]}},
      {"name": "right", "transform": {"position": [10, 0, 15]}}]})");
    dir.Write("scenes/runner.json", R"({"name": "Runner", "objects": [
      {"name": "Runway", "components": [{"type": "RunwayGenerator", "fields": {"buildPath": true,
        "allRunwayItems": [{"obj": "templates/runner/turn.json", "rotation": [0, 90, 0]}]}}]},
      {"name": "Levels", "components": [{"type": "LevelController", "fields": {"deleteAll": false, "map": "Runway",
        "levelList": [{"levelname": "One", "map": {"length": 4, "seed": 9}}]}}]}]})");
  }
  // Takes args by value because it appends the content folder to them.
  ToolRun Run(std::vector<std::string> args) {
    args.push_back("--content-dir");
    args.push_back(dir.Path().string());
    std::ostringstream out, err;
    const int code = herd::RunRunwayTool(args, out, err);
    return {code, out.str(), err.str()};
  }
  herd::test::TempDir dir;
};

// Each segment starts 7 units beyond the one before, along that one's heading. Turn 0 leads from
// (0, 0, 0) to (0, 0, 7), and turn 90 leads on to (7, 0, 7). Each segment adds one point to each
// lane, so three segments give 3, 3, 3.
TEST_F(RunwayToolTest, PrintsEverySegmentTheLanesAndTheEnd) {
  const ToolRun run = Run({"--length", "3", "--seed", "1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "runway length=3 seed=1 width=7\n"
            "segment 0 item=0 (templates/runner/turn.json) forced=no position=(0.00, 0.00, 0.00) turn=(0.00, 0.00, 0.00)\n"
            "segment 1 item=0 (templates/runner/turn.json) forced=no position=(0.00, 0.00, 7.00) turn=(0.00, 90.00, 0.00)\n"
            "segment 2 item=0 (templates/runner/turn.json) forced=no position=(7.00, 0.00, 7.00) turn=(0.00, 180.00, 0.00)\n"
            "lanes left=3 center=3 right=3\n"
            "end none\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(RunwayToolTest, JsonAndLevelRunwaysShowTheForcedRun) {
  // Level 0: four right turns; the fourth follows 270 degrees and is forced.
  const ToolRun run = Run({"--level", "0", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  // j is const, so its operator[] may only be asked for keys that exist; 'end' must therefore be
  // present even when it is null.
  const auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["length"], 4);
  EXPECT_EQ(j["seed"], 9);
  ASSERT_EQ(j["segments"].size(), 4u);
  std::vector<bool> forced;
  for (const auto& s : j["segments"]) forced.push_back(s["forced"]);
  EXPECT_EQ(forced, (std::vector<bool>{false, false, false, true}));
  // Segment 2 stands at (7, 0, 7) and faces 180 degrees, so the next one lies 7 units back along
  // z.
  EXPECT_EQ(j["segments"][3]["position"], nlohmann::json::parse("[7.0, 0.0, 0.0]"));
  EXPECT_EQ(j["lanes"]["center"], 4);
  EXPECT_TRUE(j["end"].is_null());
}

// The exit code carries the verdict: 1 when segments cross, 0 when none do. The finding goes to
// stdout in both cases, since it is a result and not an error.
TEST_F(RunwayToolTest, CheckNamesEveryStretchThatRunsOverAnEarlierOne) {
  // Right turns of 90 degrees: the fourth segment closes the square on the first.
  const ToolRun square = Run({"--length", "4", "--seed", "1", "--check"});
  EXPECT_EQ(square.code, 1) << square.err;
  EXPECT_EQ(square.out, "runway length=4 seed=1: segment 3 runs over segment 0\n");
  // Three segments end at (7, 0, 0), one side short of the starting point, so nothing is crossed.
  const ToolRun open = Run({"--length", "3", "--seed", "1", "--check"});
  EXPECT_EQ(open.code, 0) << open.err;
  EXPECT_EQ(open.out, "runway length=3 seed=1: no crossing\n");
  // The fourth segment of this level is a forced one, and it is still reported as running over the
  // first.
  const ToolRun level = Run({"--level", "0", "--check"});
  EXPECT_EQ(level.code, 1);
  EXPECT_EQ(level.out, "runway length=4 seed=9: segment 3 runs over segment 0\n");
}

// Each case gives the exit code and only the start of the message; where the prefix is just 'herd
// runway: ', the rest of the wording is left open. The '--level 3' row needs a readable scene,
// because its message counts the levels there.
TEST_F(RunwayToolTest, BadArgumentsAreOneLineAndExitNonZero) {
  struct Case { std::vector<std::string> args; int code; std::string starts; };
  const Case cases[] = {
      {{}, 2, "herd runway: --length L (or --level N) is required"},
      {{"--length", "3", "--level", "0"}, 2, "herd runway: give --length or --level, not both"},
      {{"--length", "-2"}, 2, "herd runway: option '--length' expects a whole number from 0 to 2000, got '-2'"},
      // Every segment is a scene object: the bound --help states is checked before any is laid.
      {{"--length", "2147483647"}, 2, "herd runway: option '--length' expects a whole number from 0 to 2000, got '2147483647'"},
      {{"--length", "x"}, 2, "herd runway: "},
      {{"--level", "3"}, 2, "herd runway: --level 3 is outside the runner scene's 1 levels"},
      {{"--level", "0", "--seed", "4"}, 2, "herd runway: --seed comes with --length"},
      {{"--wide"}, 2, "herd runway: "},
      {{"--length", "3", "--json", "--check"}, 2, "herd runway: give --json or --check, not both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.starts);
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.starts, 0), 0u) << run.err;
    // Exactly one newline: the message is a single line, with no usage text after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Content that cannot be read is an exit of 1 with one line.
  dir.Write("scenes/runner.json", "{");
  // The scene is now cut-off JSON. This has to come after the loop, which still needs the good
  // scene.
  const ToolRun broken = Run({"--length", "2"});
  EXPECT_EQ(broken.code, 1);
  EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1) << broken.err;
  // --help explains itself.
  EXPECT_EQ(Run({"--help"}).out.rfind("usage: herd runway", 0), 0u);
}

}  // namespace
