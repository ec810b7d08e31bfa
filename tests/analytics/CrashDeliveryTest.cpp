/*
 * Kills the real program again and again while it tracks and sends events, then checks that no
 * event it had confirmed is missing at the collector. Feed runs the program as a child and reads
 * the numbers it prints. All runs share one data directory, so each start takes over the queue the
 * last kill left. A final "drain" run empties the queue before the ids are compared; duplicates
 * are allowed up to a bound, losses are not.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/LoopbackCollector.h"

namespace fs = std::filesystem;

namespace {

const std::string kGameKey = "0123456789abcdef0123456789abcdef";
const std::string kSecretKey = "00112233445566778899aabbccddeeff00112233";

/// `herd analytics-feed ...` with its stdin and stdout on pipes.
class Feed {
 public:
  Feed(const fs::path& dataDir, const std::string& endpoint, std::vector<std::string> args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      setenv("HERD_GA_GAME_KEY", kGameKey.c_str(), 1);
      setenv("HERD_GA_SECRET_KEY", kSecretKey.c_str(), 1);
      setenv("HERD_GA_ENDPOINT", endpoint.c_str(), 1);
      std::vector<std::string> all = {HERD_BINARY, "--data-dir", dataDir.string(), "analytics-feed"};
      all.insert(all.end(), args.begin(), args.end());
      // The pointers lead into the strings of "all", which must stay unchanged until execv. The
      // list has to end with a null pointer.
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(HERD_BINARY, argv.data());
      // Reached only if execv fails. _exit skips the exit handlers and buffered output copied from
      // the test process.
      _exit(127);
    }
    // The parent closes the child's ends. If it kept the write end of the output pipe, reading
    // would never come to an end after the child dies.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = fdopen(out[0], "r");
  }
  ~Feed() {
    if (pid_ > 0) {
      Kill();
    }
    if (stdout_) fclose(stdout_);
    if (stdin_ >= 0) close(stdin_);
  }
  /// The next number the child printed, or -1 at its end.
  long long NextLine() {
    long long n = -1;
    return stdout_ && std::fscanf(stdout_, "%lld", &n) == 1 ? n : -1;
  }
  // SIGKILL cannot be caught, so the child gets no chance to save or send anything. waitpid
  // collects the dead process, and clearing pid_ keeps a later call from signalling a number that
  // may be in use again.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Gives the exit code, or -1 if a signal ended the child. With no child left to wait for, the
  // status stays 0 and so does the result.
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  FILE* stdout_ = nullptr;
};

TEST(CrashDelivery, EveryTrackedEventReachesTheCollectorAcrossKills) {
  const fs::path dir = fs::temp_directory_path() / ("herd-crash-" + std::to_string(getpid()));
  fs::remove_all(dir);
  LoopbackCollector collector(kGameKey, kSecretKey);
  // The fixed seed repeats the same event counts and kill points on each run with the same
  // standard library.
  std::mt19937 random(20261224);
  std::set<std::string> tracked;
  int heldKills = 0, answered = 0;
  constexpr int kRuns = 6;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    const bool holdBatch = run % 2 == 1;
    collector.SetMode(holdBatch ? LoopbackCollector::Mode::RecordThenHang : LoopbackCollector::Mode::Accept);
    const int count = std::uniform_int_distribution<int>(1, 1500)(random);
    Feed feed(dir, collector.Endpoint(), {"track", std::to_string(run), std::to_string(count)});
    // Only events whose number was read here are required to arrive. The child may have tracked
    // more by the time it is killed.
    const int killAfter = std::uniform_int_distribution<int>(1, count)(random);
    long long n = -1;
    for (int i = 0; i < killAfter; ++i) {
      n = feed.NextLine();
      ASSERT_GE(n, 0) << "the feed ended early";
      tracked.insert("Run" + std::to_string(run) + ":" + std::to_string(n));
    }
    if (holdBatch) {
      // Killed after the collector recorded a batch and before it answered.
      ASSERT_TRUE(collector.WaitForHeldBatch(20));
      ++heldKills;
    } else {
      // Some deliveries complete before the kill, so the queue is cut at varying places.
      answered += std::uniform_int_distribution<int>(0, 2)(random);
      // The child numbers its events from 0, so the last of them is count - 1.
      const std::string last = "Run" + std::to_string(run) + ":" + std::to_string(count - 1);
      ASSERT_TRUE(collector.WaitForAnswered(answered, last, 20));
    }
    feed.Kill();
    // Released only after the kill, so the answer to a held batch comes too late for the child.
    // Its rows stay queued and are sent again by the next run.
    collector.Release();
  }
  collector.SetMode(LoopbackCollector::Mode::Accept);
  Feed drain(dir, collector.Endpoint(), {"drain"});
  // The drain run prints how many events are left in the queue.
  EXPECT_EQ(drain.NextLine(), 0) << "events left in the queue";
  EXPECT_EQ(drain.Wait(), 0);

  const auto counts = collector.CountsById();
  int duplicates = 0;
  // An id that arrived once adds 0 and one that arrived twice adds 1, so a repeat is only counted
  // while a missing id fails the test.
  for (const auto& id : tracked) {
    const auto it = counts.find(id);
    EXPECT_TRUE(it != counts.end()) << id << " never reached the collector";
    if (it != counts.end()) duplicates += it->second - 1;
  }

  // Only a batch in flight at a kill (at most one per kill) may arrive twice.
  EXPECT_LE(duplicates, kRuns * 500);
  EXPECT_EQ(heldKills, kRuns / 2);
  EXPECT_EQ(collector.Problems(), std::vector<std::string>{});
  fs::remove_all(dir);
}

}  // namespace
