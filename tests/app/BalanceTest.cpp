#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "support/AppFixture.h"
#include "support/PuzzleScene.h"
#include "support/RunHerd.h"

namespace herd::test {
namespace {

std::vector<std::string> CsvRow(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  return cells;
}

std::string ShippedShape(int level) {
  const Difficulty d = ShippedDifficulty(level);
  return std::to_string(d.herd) + " " + std::to_string(d.killers) + " " + std::to_string(d.allowance) + " " +
         std::to_string(d.misses);
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two levels, two runs each for the four players: sixteen short headless games.
TEST(Balance, ATinyRangeGivesTheSameNumbersTwiceAndAChart) {
  TempDir out;
  const std::string csv = (out.Path() / "b.csv").string(), chart = (out.Path() / "b.png").string();
  const HerdRun first = RunHerd({"balance", "--levels", "0..1", "--seeds", "2", "--jobs", "4", "--csv", csv, "--chart", chart});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string table = ReadFile(csv);

  std::stringstream lines(table);
  std::string header, row;
  std::getline(lines, header);
  EXPECT_EQ(header,
            "level,herd,killers,allowance,misses,watcher_runs,watcher_win_rate,watcher_median_s,watcher_p25_s,watcher_p75_s,"
            "usual_runs,usual_win_rate,usual_median_s,usual_p25_s,usual_p75_s,"
            "random_runs,random_win_rate,random_median_s,random_p25_s,random_p75_s,"
            "spam_runs,spam_win_rate,spam_median_s,spam_p25_s,spam_p75_s");
  int level = 0;
  while (std::getline(lines, row)) {
    SCOPED_TRACE(row);
    const std::vector<std::string> cells = CsvRow(row);
    ASSERT_EQ(cells.size(), 25u);
    EXPECT_EQ(std::stoi(cells[0]), level);
    EXPECT_EQ(cells[1] + " " + cells[2] + " " + cells[3] + " " + cells[4], ShippedShape(level));
    for (size_t p : {5u, 10u, 15u, 20u}) {
      EXPECT_EQ(cells[p], "2");
      const double winRate = std::stod(cells[p + 1]), median = std::stod(cells[p + 2]);
      const double low = std::stod(cells[p + 3]), high = std::stod(cells[p + 4]);
      EXPECT_TRUE(winRate == 0 || winRate == 0.5 || winRate == 1) << winRate;
      EXPECT_GT(median, 0);
      EXPECT_LE(low, median);
      EXPECT_LE(median, high);
    }
    ++level;
  }
  EXPECT_EQ(level, 2);
  EXPECT_NE(first.out.find("level  herd  killers  allow  miss"), std::string::npos) << first.out;

  const auto picture = engine::Image::Load(chart);
  ASSERT_TRUE(picture) << picture.Error();
  EXPECT_EQ(picture->Width, 960);
  EXPECT_EQ(picture->Height, 720);

  // Fewer processes at once, the same numbers.
  const HerdRun again = RunHerd({"balance", "--levels", "0..1", "--seeds", "2", "--jobs", "1", "--csv", csv});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ReadFile(csv), table);
  EXPECT_EQ(again.out, first.out);
}

TEST(Balance, BadArgumentsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--levels", "3..1"}, "herd balance: option '--levels' expects A..B with 0 <= A <= B (or one index), got '3..1'"},
      {{"--seeds", "0"}, "herd balance: option '--seeds' expects a whole number of at least 1, got '0'"},
      {{"--chart", "b.svg"}, "herd balance: option '--chart' expects a .png file"},
      {{"--level", "2"}, "herd balance: unknown option '--level'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"balance"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const HerdRun run = RunHerd(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, std::string(c.error) + " (see herd balance --help)\n");
  }
}

}  // namespace
}  // namespace herd::test
