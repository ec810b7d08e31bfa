#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/FeedProcess.h"
#include "support/LoopbackCollector.h"

namespace fs = std::filesystem;

namespace {

using Feed = FeedProcess;

TEST(CrashDelivery, EveryTrackedEventReachesTheCollectorAcrossKills) {
  const fs::path dir = fs::temp_directory_path() / ("herd-crash-" + std::to_string(getpid()));
  fs::remove_all(dir);
  LoopbackCollector collector(FeedProcess::kGameKey, FeedProcess::kSecretKey);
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
      const std::string last = "Run" + std::to_string(run) + ":" + std::to_string(count - 1);
      ASSERT_TRUE(collector.WaitForAnswered(answered, last, 20));
    }
    feed.Kill();
    collector.Release();
  }
  collector.SetMode(LoopbackCollector::Mode::Accept);
  Feed drain(dir, collector.Endpoint(), {"drain"});
  EXPECT_EQ(drain.NextLine(), 0) << "events left in the queue";
  EXPECT_EQ(drain.Wait(), 0);

  const auto counts = collector.CountsById();
  int duplicates = 0;
  for (const auto& id : tracked) {
    const auto it = counts.find(id);
    EXPECT_TRUE(it != counts.end()) << id << " never reached the collector";
    if (it != counts.end()) duplicates += it->second - 1;
  }

  // Only a batch in flight at a kill (at most one per kill) may arrive twice, and then with the
  // uuids it had the first time, so that the collector can drop it.
  EXPECT_LE(duplicates, kRuns * 500);
  std::map<std::string, std::set<std::string>> uuidsById;
  for (const auto& text : collector.Events()) {
    const auto event = nlohmann::json::parse(text);
    uuidsById[event.value("event_id", std::string())].insert(event.value("event_uuid", std::string()));
  }
  for (const auto& id : tracked) EXPECT_EQ(uuidsById[id].size(), 1u) << id;
  EXPECT_EQ(heldKills, kRuns / 2);
  EXPECT_EQ(collector.Problems(), std::vector<std::string>{});
  fs::remove_all(dir);
}

}  // namespace
