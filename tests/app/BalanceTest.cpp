/*
 * Runs the herd program's balance command as a separate process and judges it from outside: by
 * exit code, printed text, the CSV and chart it writes, and what is left in its temporary folder.
 * Most checks go through RunHerd, which returns once the run is over. The stop-signal test spawns
 * the program itself, because it has to read the error stream and send a signal while the tool is
 * still working. TempDir and ScopedEnv tie folders and TMPDIR to a scope, so in each test the
 * folder must be declared before the variable that points to it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "support/AppFixture.h"
#include "support/PuzzleScene.h"
#include "support/RunHerd.h"

// posix_spawn takes the environment as an argument. Passing this one on is how the TMPDIR set by
// ScopedEnv reaches the tool.
extern char** environ;

namespace herd::test {
namespace {

// Splits at every comma and knows no quoting. An empty last cell is dropped ("a,b," gives two
// cells), so a row with a blank final column fails the count of 25.
std::vector<std::string> CsvRow(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  return cells;
}

// Joins the four numbers in the order of CSV columns 1 to 4, so that one string comparison covers
// them all.
std::string ShippedShape(int level) {
  const Difficulty d = ShippedDifficulty(level);
  return std::to_string(d.herd) + " " + std::to_string(d.killers) + " " + std::to_string(d.allowance) + " " +
         std::to_string(d.misses);
}

// Reads the bytes unchanged, so two tables compare exactly. A file that cannot be opened gives an
// empty string, which then fails the header check.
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
  // The rows must come in level order without gaps, since level counts up with each row read.
  while (std::getline(lines, row)) {
    SCOPED_TRACE(row);
    const std::vector<std::string> cells = CsvRow(row);
    // Five columns for the level plus five for each of four players make 25. This has to stop the
    // test on a short row, because the cells are indexed up to 24 below.
    ASSERT_EQ(cells.size(), 25u);
    EXPECT_EQ(std::stoi(cells[0]), level);
    EXPECT_EQ(cells[1] + " " + cells[2] + " " + cells[3] + " " + cells[4], ShippedShape(level));
    // Each p is the first column of one player's group. With p = 5, cell 5 holds the runs, 6 the
    // win rate, 7 the median, 8 the lower quartile and 9 the upper.
    for (size_t p : {5u, 10u, 15u, 20u}) {
      EXPECT_EQ(cells[p], "2");
      const double winRate = std::stod(cells[p + 1]), median = std::stod(cells[p + 2]);
      const double low = std::stod(cells[p + 3]), high = std::stod(cells[p + 4]);
      // Two runs can only give none, one or both won, hence these three values.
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
  // The second run writes over the same CSV path; table still holds the text of the first run.
  EXPECT_EQ(ReadFile(csv), table);
  // The second run asks for no chart, so this also requires that the printed text does not depend
  // on that option.
  EXPECT_EQ(again.out, first.out);
}

TEST(Balance, BadArgumentsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--levels", "3..1"}, "herd balance: option '--levels' expects A..B with 0 <= A <= B <= 9999 (or one index), got '3..1'"},
      {{"--levels", "0..2147483647"},
       "herd balance: option '--levels' expects A..B with 0 <= A <= B <= 9999 (or one index), got '0..2147483647'"},
      {{"--seeds", "0"}, "herd balance: option '--seeds' expects a whole number from 1 to 1000, got '0'"},
      {{"--seeds", "2147483647"}, "herd balance: option '--seeds' expects a whole number from 1 to 1000, got '2147483647'"},
      {{"--jobs", "100000"}, "herd balance: option '--jobs' expects a whole number from 1 to 256, got '100000'"},
      {{"--chart", "b.svg"}, "herd balance: option '--chart' expects a .png file"},
      {{"--level", "2"}, "herd balance: unknown option '--level'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"balance"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const HerdRun run = RunHerd(args);
    EXPECT_EQ(run.exitCode, 2);
    // The whole error text is compared, so a second message or a missing hint fails too.
    EXPECT_EQ(run.err, std::string(c.error) + " (see herd balance --help)\n");
  }
}

/// Sets an environment variable for the scope (the runs inherit it).
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; string literals do.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty means the variable was not set at all, which the destructor restores by unsetting it
  // rather than by setting an empty value.
  std::optional<std::string> old_;
};

// The tool fails at once on what it could only find out after every run, and leaves no folder
// behind: its own go with it, those of a killed earlier run go at the next start.
TEST(Balance, FailsAtOnceOnItsOutputsAndLeavesNoTemporaryFolder) {
  {
    SCOPED_TRACE("an index past the list");
    // 9999 is the highest index the option accepts, so this gets past the range check and fails
    // only against the length of the level list.
    const HerdRun run = RunHerd({"balance", "--levels", "9999"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("herd balance: option '--levels' goes to 9999, past the level list of "), std::string::npos)
        << run.err;
  }
  {
    SCOPED_TRACE("an output that cannot be written");
    const HerdRun run = RunHerd({"balance", "--levels", "0", "--seeds", "1", "--csv", "/proc/self/nope/b.csv"});
    EXPECT_EQ(run.exitCode, 1);
    // rfind with position 0 finds the text only at the very start. What follows is the system's
    // own message and is left open.
    EXPECT_EQ(run.err.rfind("herd balance: cannot make the folder of /proc/self/nope/b.csv: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("runs"), std::string::npos) << "no game was played: " << run.err;
  }
  {
    SCOPED_TRACE("no temporary folder");
    ScopedEnv tmp("TMPDIR", "/nope");
    const HerdRun run = RunHerd({"balance", "--levels", "0", "--seeds", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("herd balance: no temporary folder to run in: ", 0), 0u) << run.err;
  }
  TempDir tmp;
  const std::filesystem::path stale = tmp.Path() / "herd-balance-999999999-aB3dE6";
  // The inner folder means that clearing the old one has to work on a folder with contents.
  std::filesystem::create_directories(stale / "run-0");
  // Shares the prefix but not the rest of the name's form, so it must survive the clearing.
  std::filesystem::create_directories(tmp.Path() / "herd-balance-notours");
  ScopedEnv env("TMPDIR", tmp.Path().string());
  const HerdRun run = RunHerd({"balance", "--levels", "0", "--seeds", "1", "--jobs", "4"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.Path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"herd-balance-notours"});
}

// SIGINT or SIGTERM stops the tool: no run starts after it, the ones under way end, its folder
// goes with it and it dies of the signal. The signal comes once the tool says its first runs are
// under way, with far more runs left than could finish meanwhile.
TEST(Balance, AStopSignalEndsTheRunsAndLeavesNoTemporaryFolder) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    TempDir tmp;
    ScopedEnv env("TMPDIR", tmp.Path().string());
    int err[2];
    // Close-on-exec keeps both pipe ends out of the tool. The copy made onto its stderr does not
    // carry the flag and stays open.
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // Ten levels, 1000 seeds and four players make 40000 runs, two at a time.
    std::vector<std::string> args = {HERD_BINARY, "balance", "--levels", "0..9", "--seeds", "1000", "--jobs", "2"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, HERD_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    ASSERT_EQ(spawned, 0);
    std::string text;
    bool signalled = false;
    char buf[4096];
    // The read returns 0 once no process holds the write end any more; the test has closed its own
    // copy, or this loop would never end.
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) {
      text.append(buf, static_cast<size_t>(n));
      const std::string said = " at a time, in ";
      // The text is gathered over several reads because the message may arrive in pieces. Waiting
      // for the newline makes sure the folder's path is complete.
      const size_t at = text.find(said), end = text.find('\n', at);
      if (!signalled && at != std::string::npos && end != std::string::npos) {
        // The phrase is 15 characters long: found at 20 with the newline at 60, the path starts at
        // 35 and has 25 characters.
        const std::filesystem::path folder = text.substr(at + said.size(), end - at - said.size());
        EXPECT_EQ(folder.parent_path(), tmp.Path()) << text;
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << text;
        ASSERT_EQ(::kill(pid, signal), 0);
        signalled = true;
      }
    }
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(signalled) << text;
    // The tool must really die of the signal; an ordinary exit with a code such as 130 does not
    // count.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status << ": " << text;
    EXPECT_NE(text.find(std::string("balance: stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                        "; the runs under way were ended\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path())) << "left behind in " << tmp.Path();
  }
}

}  // namespace
}  // namespace herd::test
