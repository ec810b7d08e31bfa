/*
 * Tests the tile map tool by calling herd::RunTileMapTool in-process with string streams in place
 * of the console. RunTool returns the exit code with both streams, so a test can require that
 * results go to stdout and that warnings and errors go to stderr. The cases use maps small enough
 * to check by eye, then cover JSON output, repeatability, odd sizes and the limits on arguments.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/TileMapTool.h"

namespace {

struct ToolRun {
  int code;
  std::string out, err;
};

// The arguments start after the command name; 'tilemap' itself is not passed.
ToolRun RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = herd::RunTileMapTool(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(TileMapTool, PrintsTheGridTopRowFirstAndTheCounts) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The centre is half of each side, rounded down. For 4x4 that is (2, 2), and with row 3 printed
  // first it lands on the second line; bottom row first would put it on the third. The centre
  // counts as free, so 4x4 without obstacles has 16 free tiles. An empty map prints no rows, just
  // the counts.
  const Case cases[] = {
      {{"--size", "3x1", "--percent", "1", "--seed", "7"}, "#C#\ncandidates=3 accepted=2 rejected=1 free=1\n"},
      {{"--size", "4x4", "--percent", "0"}, "....\n..C.\n....\n....\ncandidates=0 accepted=0 rejected=0 free=16\n"},
      {{"--size", "1x5", "--percent", "0"}, ".\n.\nC\n.\n.\ncandidates=0 accepted=0 rejected=0 free=5\n"},
      {{"--size", "0x0", "--percent", "1"}, "candidates=0 accepted=0 rejected=0 free=0\n"},
  };
  for (const Case& c : cases) {
    // args[1] is the size, as each case begins with --size.
    SCOPED_TRACE(c.args[1]);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  // Equal arguments, equal text; the reference check agrees on a map that needs it.
  const std::vector<std::string> args = {"--size", "30x20", "--percent", "0.9", "--seed", "5", "--check"};
  // Both runs share one process, so equal output also shows that the first leaves nothing behind
  // that alters the second.
  const ToolRun a = RunTool(args), b = RunTool(args);
  EXPECT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, "");
}

TEST(TileMapTool, JsonCarriesTheSameChoice) {
  const ToolRun run = RunTool({"--size", "3x1", "--percent", "1", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["width"], 3);
  // The centre is written as x, then the row.
  EXPECT_EQ(j["center"], nlohmann::json({1, 0}));
  EXPECT_EQ(j["accepted"], 2);
  EXPECT_EQ(j["rows"], nlohmann::json({"#C#"}));
  // Must agree with the accepted count above.
  EXPECT_EQ(j["obstacles"].size(), 2u);
}

TEST(TileMapTool, WarnsOnOddSizesAndRefusesBadArgumentsWithOneLine) {
  // One odd side is enough for the warning, and the map is still made with exit code 0.
  const ToolRun odd = RunTool({"--size", "5x4", "--percent", "1"});
  EXPECT_EQ(odd.code, 0);
  EXPECT_EQ(odd.err, "warning: odd size 5x4: the map is shifted half a tile towards +x or +z\n");

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // '-3x2' is read as a size and then refused for its sign, while 'big' is not a size at all.
  // 100000x100000 is 10000000000 tiles, beyond the 2147483647 of a 32-bit int. 46340x46340 is
  // 2147395600, which still fits, so it reaches the second limit of 4194304 tiles.
  const Case cases[] = {
      {{}, "herd tilemap: --size WxH is required (see herd tilemap --help)\n"},
      {{"--size", "-3x2"}, "herd tilemap: tile map size -3x2 is negative (see herd tilemap --help)\n"},
      {{"--size", "big"}, "herd tilemap: option '--size' expects WIDTHxHEIGHT, got 'big' (see herd tilemap --help)\n"},
      {{"--size", "4x4", "--percent", "lots"},
       "herd tilemap: option '--percent' expects a number from 0 to 1, got 'lots' (see herd tilemap --help)\n"},
      // The range --help gives is the range checked.
      {{"--size", "4x4", "--percent", "1.5"},
       "herd tilemap: option '--percent' expects a number from 0 to 1, got '1.5' (see herd tilemap --help)\n"},
      {{"--size", "4x4", "--percent", "-0.1"},
       "herd tilemap: option '--percent' expects a number from 0 to 1, got '-0.1' (see herd tilemap --help)\n"},
      {{"--size", "4x4", "--seed"}, "herd tilemap: option '--seed' needs a value (see herd tilemap --help)\n"},
      {{"--size", "4x4", "--wat"}, "herd tilemap: unknown option '--wat' (see herd tilemap --help)\n"},
      {{"--size", "100000x100000"},
       "herd tilemap: tile map size 100000x100000 has more tiles than an int counts (see herd tilemap --help)\n"},
      // Within int, but not within memory: refused before the tile list is made.
      {{"--size", "46340x46340"},
       "herd tilemap: tile map size 46340x46340 has more than 4194304 tiles (see herd tilemap --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, c.error);
    // Nothing may be printed to stdout before the refusal, not even part of a map.
    EXPECT_EQ(run.out, "");
  }
  // The help text must state the same range and tile limit that the cases above enforce, so a
  // changed limit has to be updated in both places.
  const ToolRun help = RunTool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--check"), std::string::npos);
  EXPECT_NE(help.out.find("(0 to 1, default 0.2)"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("at most 4194304 tiles"), std::string::npos) << help.out;
}

}  // namespace
