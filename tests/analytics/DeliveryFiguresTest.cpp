// Figures of delivery under kills, slow and missing collectors, read-only and full disks and two
// processes on one folder, measured against the loopback collector with real `herd` processes.
// They take minutes and some need root (mounts), so they are not part of the suite; run them with
//   build/herd_tests --gtest_also_run_disabled_tests --gtest_filter='DeliveryFigures.*'
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "support/FeedProcess.h"
#include "support/LoopbackCollector.h"

namespace fs = std::filesystem;
using Mode = LoopbackCollector::Mode;

namespace {

struct Figures {
  int expected = 0, delivered = 0, byUuid = 0, otherUuid = 0, doubleEnds = 0;
};

// What reached `collector` of the `tracked` ids: duplicates the collector can drop (same
// event_uuid again) apart from those it cannot (the same event under another uuid), and
// sessions that got more than one end (a resent end, with its uuid, is not counted).
Figures Count(const std::set<std::string>& tracked, LoopbackCollector& collector) {
  Figures f;
  f.expected = static_cast<int>(tracked.size());
  std::map<std::string, std::set<std::string>> uuidsById;
  std::map<std::string, std::set<std::string>> ends;  // session -> uuids of its ends
  for (const auto& text : collector.Events()) {
    const auto e = nlohmann::json::parse(text);
    uuidsById[e.value("event_id", std::string())].insert(e.value("event_uuid", std::string()));
    if (e["category"] == "session_end") ends[e["session_id"].get<std::string>()].insert(e.value("event_uuid", std::string()));
  }
  for (const auto& id : tracked) {
    if (!uuidsById.count(id)) continue;
    ++f.delivered;
    f.otherUuid += static_cast<int>(uuidsById[id].size()) - 1;
  }
  for (const auto& [uuid, n] : collector.CountsByUuid()) f.byUuid += n - 1;
  for (const auto& [session, uuids] : ends) f.doubleEnds += uuids.size() > 1;
  return f;
}

void Print(const std::string& name, const Figures& f) {
  std::printf("%-28s expected %6d  delivered %6d  duplicated by event_uuid %5d  under another uuid %d  "
              "sessions ended twice %d\n",
              name.c_str(), f.expected, f.delivered, f.byUuid, f.otherUuid, f.doubleEnds);
  std::fflush(stdout);
}

void Drain(const fs::path& dir, LoopbackCollector& collector) {
  collector.SetMode(Mode::Accept);
  collector.SetReplyDelay(std::chrono::milliseconds(0));
  FeedProcess drain(dir, collector.Endpoint(), {"drain"});
  const long long left = drain.NextLine();
  drain.Wait();
  if (left != 0) std::printf("  (drain left %lld events queued)\n", left);
}

fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("herd-figures-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

int Lines(const fs::path& file, const std::string& part) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
  return n;
}

int64_t QueuedRows(const fs::path& dir) {
  sqlite3* db = nullptr;
  int64_t rows = -1;
  if (sqlite3_open_v2((dir / "analytics.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM events", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      rows = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return rows;
}

LoopbackCollector& WithServerTime(LoopbackCollector& collector) {
  collector.SetServerTime(static_cast<double>(std::time(nullptr)));
  return collector;
}

void Kills(const std::string& name, bool down, std::chrono::milliseconds replyDelay) {
  const fs::path dir = FreshDir(name);
  LoopbackCollector collector(FeedProcess::kGameKey, FeedProcess::kSecretKey);
  WithServerTime(collector);
  collector.SetReplyDelay(replyDelay);
  const std::string endpoint = down ? ClosedPortEndpoint() : collector.Endpoint();
  std::mt19937 random(20270104);
  std::set<std::string> tracked;
  for (int run = 0; run < 50; ++run) {
    const int count = std::uniform_int_distribution<int>(1, 400)(random);
    FeedProcess feed(dir, endpoint, {"track", std::to_string(run), std::to_string(count)});
    const int killAfter = std::uniform_int_distribution<int>(1, count)(random);
    for (int i = 0; i < killAfter; ++i) {
      const long long n = feed.NextLine();
      ASSERT_GE(n, 0);
      tracked.insert("Run" + std::to_string(run) + ":" + std::to_string(n));
    }
    // Kills land anywhere: before, during and after the batches' requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 700)(random)));
    feed.Kill();
  }
  Drain(dir, collector);
  Print(name, Count(tracked, collector));
  EXPECT_EQ(collector.Problems(), std::vector<std::string>{});
  fs::remove_all(dir);
}

TEST(DeliveryFigures, DISABLED_FiftyKills) {
  Kills("50 kills, collector down", true, std::chrono::milliseconds(0));
  Kills("50 kills, collector up", false, std::chrono::milliseconds(0));
  Kills("50 kills, collector slow", false, std::chrono::milliseconds(400));
}

// A run that cannot write its folder: how often the collector is asked in 2 s, whether anything
// is sent twice, the warnings, and whether the run's own events arrive.
void FaultyRun(const std::string& name, const fs::path& dir, const std::string& setUp, const std::string& tearDown) {
  LoopbackCollector collector(FeedProcess::kGameKey, FeedProcess::kSecretKey);
  WithServerTime(collector);
  {
    // A queue left by an earlier run that could not send.
    FeedProcess seed(dir, ClosedPortEndpoint(), {"track", "Old", "204"});
    for (int i = 0; i < 204; ++i) ASSERT_GE(seed.NextLine(), 0);
    seed.Quit();
  }
  const int64_t before = QueuedRows(dir);
  ASSERT_EQ(std::system(setUp.c_str()), 0) << setUp;
  const fs::path log = fs::temp_directory_path() / ("herd-figures-log-" + std::to_string(getpid()));
  fs::remove(log);
  std::set<std::string> tracked;
  {
    FeedProcess feed(dir, collector.Endpoint(), {"track", "Now", "30"}, log);
    for (int i = 0; i < 30; ++i) {
      const long long n = feed.NextLine();
      ASSERT_GE(n, 0);
      tracked.insert("RunNow:" + std::to_string(n));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int posts = collector.EventPosts();
    const auto quitting = std::chrono::steady_clock::now();
    feed.Quit();
    const double quit = std::chrono::duration<double>(std::chrono::steady_clock::now() - quitting).count();
    std::printf("%-28s %d event posts in 2 s, %d log lines (%d of analytics), quit in %.2f s, queue on disk %lld -> %lld\n",
                name.c_str(), posts, Lines(log, ""), Lines(log, "analytics:"), quit,
                static_cast<long long>(before), static_cast<long long>(QueuedRows(dir)));
  }
  std::ifstream lines(log);
  for (std::string line; std::getline(lines, line);) std::printf("    %s\n", line.c_str());
  Print(name + ", its own events", Count(tracked, collector));
  ASSERT_EQ(std::system(tearDown.c_str()), 0) << tearDown;
  fs::remove(log);
}

TEST(DeliveryFigures, DISABLED_ReadOnlyAndFullDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "mounts need root";
  {
    const fs::path dir = FreshDir("read-only");
    FaultyRun("read-only folder", dir, "mount --bind " + dir.string() + " " + dir.string() + " && mount -o remount,bind,ro " + dir.string(),
              "umount " + dir.string());
    fs::remove_all(dir);
  }
  {
    const fs::path dir = FreshDir("full");
    ASSERT_EQ(std::system(("mount -t tmpfs -o size=8m tmpfs " + dir.string()).c_str()), 0);
    // Filled to the last block once the earlier queue is on it.
    FaultyRun("full disk (8 MB tmpfs)", dir, "dd if=/dev/zero of=" + (dir / "filler").string() + " bs=4k 2>/dev/null; true",
              "umount " + dir.string());
    fs::remove_all(dir);
  }
}

TEST(DeliveryFigures, DISABLED_TwoProcessesOnOneFolder) {
  const fs::path dir = FreshDir("two");
  LoopbackCollector collector(FeedProcess::kGameKey, FeedProcess::kSecretKey);
  WithServerTime(collector);
  std::set<std::string> tracked;
  {
    FeedProcess a(dir, collector.Endpoint(), {"track", "A", "300"});
    FeedProcess b(dir, collector.Endpoint(), {"track", "B", "300"});
    for (int i = 0; i < 300; ++i) {
      tracked.insert("RunA:" + std::to_string(a.NextLine()));
      tracked.insert("RunB:" + std::to_string(b.NextLine()));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    a.Quit();
    b.Quit();
  }
  Drain(dir, collector);
  Print("two processes, one folder", Count(tracked, collector));
  fs::remove_all(dir);
}

}  // namespace
