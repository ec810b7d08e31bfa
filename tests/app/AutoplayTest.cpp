#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/AppFixture.h"
#include "support/PuzzleScene.h"

namespace herd::test {
namespace {

struct AutoplayRun {
  int exitCode;
  std::vector<std::string> lines;  // stdout only
};

AutoplayRun Autoplay(const std::string& args) {
  const std::string command = std::string(HERD_BINARY) + " --headless --autoplay " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  AutoplayRun run{-1, {}};
  std::array<char, 512> buf{};
  std::string out;
  while (pipe && std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
  const int status = pipe ? ::pclose(pipe) : -1;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

struct Report {
  int level, herd, killers, allowance, misses;
  bool won;
  double seconds;
};

Report Parse(const std::string& line) {
  static const std::regex form(
      R"(level=(\d+) herd=(\d+) killers=(\d+) allowance=(\d+) misses=(\d+) result=(won|lost) seconds=(\d+\.\d))");
  std::smatch m;
  if (!std::regex_match(line, m, form)) {
    ADD_FAILURE() << "not a report line: '" << line << "'";
    return {};
  }
  return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), m[6] == "won", std::stod(m[7])};
}

TEST(AutoplayRun, FortyLevelsFollowTheRulesAndASeedRepeatsTheRun) {
  TempDir data, again;
  const AutoplayRun run = Autoplay("--levels 40 --seed 11 --data-dir " + data.Path().string());
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.lines.size(), 40u);
  int wins = 0, losses = 0;
  int expectedLevel = 0;  // a fresh data folder starts at the first level
  for (const std::string& line : run.lines) {
    SCOPED_TRACE(line);
    const Report r = Parse(line);
    EXPECT_EQ(r.level, expectedLevel);
    const Difficulty d = ShippedDifficulty(r.level);
    EXPECT_EQ(r.herd, d.herd);
    EXPECT_EQ(r.killers, d.killers);
    EXPECT_EQ(r.allowance, d.allowance);
    EXPECT_EQ(r.misses, d.misses) << "the shipped scene counts wrong taps";
    EXPECT_GT(r.seconds, 0.0);
    // A win advances the level; a loss plays the same level again.
    if (r.won) ++wins, ++expectedLevel;
    else ++losses;
  }
  EXPECT_GT(wins, 0);
  EXPECT_GT(losses, 0);

  // The same seed on a fresh data folder gives the same report, line for line.
  const AutoplayRun repeat = Autoplay("--levels 6 --seed 11 --data-dir " + again.Path().string());
  ASSERT_EQ(repeat.exitCode, 0);
  EXPECT_EQ(repeat.lines, std::vector<std::string>(run.lines.begin(), run.lines.begin() + 6));

  // Progress was stored: the next run on the first folder goes on where the first one stopped.
  const AutoplayRun next = Autoplay("--levels 1 --seed 11 --data-dir " + data.Path().string());
  ASSERT_EQ(next.lines.size(), 1u);
  EXPECT_EQ(Parse(next.lines[0]).level, expectedLevel);
}

}  // namespace
}  // namespace herd::test
