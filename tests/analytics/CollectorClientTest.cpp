#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "analytics/AnalyticsDatabase.h"
#include "analytics/CollectorClient.h"
#include "engine/Log.h"
#include "support/LoopbackCollector.h"

namespace {

using Mode = LoopbackCollector::Mode;
using Outcome = CollectorClient::Outcome;

const std::string kGameKey = "0123456789abcdef0123456789abcdef";
const std::string kSecretKey = "00112233445566778899aabbccddeeff00112233";
constexpr double kNow = 1700000000.0;

class CollectorClientTest : public testing::Test {
 protected:
  std::unique_ptr<CollectorClient> MakeClient(const std::string& endpoint, CollectorOptions options = {}) {
    options.endpoint = endpoint;
    options.clock = [this] { return now_; };
    options.seed = 11;
    options.totalTimeout = std::chrono::milliseconds(300);
    options.connectTimeout = std::chrono::milliseconds(300);
    auto client = std::make_unique<CollectorClient>(db_, options);
    client->Keys({kGameKey, kSecretKey});
    return client;
  }
  /// Tracks design events "Test:<first>".."Test:<first + n - 1>".
  static void TrackNumbered(CollectorClient& client, int first, int n, const char* prefix = "Test") {
    for (int i = first; i < first + n; ++i) ASSERT_TRUE(client.TrackDesign(std::string(prefix) + ":" + std::to_string(i)));
  }

  AnalyticsDatabase db_;
  double now_ = kNow;
};

TEST_F(CollectorClientTest, DeliversSignedCompleteEventsWithTheServersTime) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  collector.SetServerTime(kNow + 105);  // 100 s ahead of the client when it asks, 5 s in
  auto client = MakeClient(collector.Endpoint());
  ASSERT_TRUE(client->TrackProgression("Start", "level_1", std::nullopt));
  now_ += 5;
  ASSERT_TRUE(client->TrackProgression("Complete", "level_1", 42));
  const auto step = client->DeliverOnce();
  EXPECT_EQ(step.outcome, Outcome::Delivered);
  EXPECT_EQ(step.events, 3);
  EXPECT_EQ(collector.Problems(), std::vector<std::string>{});
  EXPECT_EQ(db_.Count(), 0);
  EXPECT_EQ(client->Stats().sent, 3);
  EXPECT_EQ(client->Stats().lastAnswer, "200");

  const auto events = collector.Events();
  ASSERT_EQ(events.size(), 3u);
  const auto user = nlohmann::json::parse(events[0]);
  const auto start = nlohmann::json::parse(events[1]);
  const auto complete = nlohmann::json::parse(events[2]);
  EXPECT_EQ(user["category"], "user");
  EXPECT_EQ(start["event_id"], "Start:level_1");
  EXPECT_FALSE(start.contains("score"));
  EXPECT_EQ(complete["event_id"], "Complete:level_1");
  EXPECT_EQ(complete["score"], 42);
  EXPECT_EQ(start["v"], 2);
  EXPECT_EQ(start["session_num"], 1);
  // Stamped when tracked, corrected by the collector's clock being 100 s ahead.
  EXPECT_EQ(start["client_ts"], static_cast<long long>(kNow + 100));
  EXPECT_EQ(complete["client_ts"], static_cast<long long>(kNow + 105));
  const std::string session = start["session_id"];
  EXPECT_EQ(session.size(), 36u);
  EXPECT_EQ(session, complete["session_id"]);
  EXPECT_EQ(session.find_first_not_of("0123456789abcdef-"), std::string::npos);
}

// What each answer of the collector leaves in the queue. Every case queues a "user" event and
// four design events, two of them named "Bad..." (the collector rejects those in RejectSome).
TEST_F(CollectorClientTest, EachAnswerLeavesTheQueueAsItShould) {
  struct Case {
    const char* name;
    Mode mode;
    Outcome first;
    int64_t storedAfter, sent, rejected;
    const char* lastAnswer;
  };
  const Case kCases[] = {
      {"200", Mode::Accept, Outcome::Delivered, 0, 5, 0, "200"},
      {"400 with errors", Mode::RejectSome, Outcome::Rejected, 0, 3, 2, "400"},
      {"401", Mode::Unauthorized, Outcome::Unauthorized, 5, 0, 0, "401"},
      {"413", Mode::TooLarge, Outcome::Split, 5, 0, 0, "413"},
      {"500", Mode::ServerError, Outcome::Retry, 5, 0, 0, "500"},
      {"hanging server", Mode::Hang, Outcome::Retry, 5, 0, 0, "timeout"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db_.Open({}));
    LoopbackCollector collector(kGameKey, kSecretKey);
    auto client = MakeClient(collector.Endpoint());
    TrackNumbered(*client, 0, 2, "Good");
    TrackNumbered(*client, 0, 2, "Bad");
    collector.SetMode(c.mode);
    if (c.mode == Mode::Unauthorized) {
      // Accepted at /init, refused for the events.
      collector.SetMode(Mode::Accept);
      ASSERT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
      ASSERT_TRUE(db_.Open({}));
      client = MakeClient(collector.Endpoint());
      TrackNumbered(*client, 0, 2, "Good");
      TrackNumbered(*client, 0, 2, "Bad");
      collector.SetMode(c.mode);
    }
    const auto step = client->DeliverOnce();
    collector.Release();
    EXPECT_EQ(step.outcome, c.first);
    const auto stats = client->Stats();
    EXPECT_EQ(stats.stored, c.storedAfter);
    EXPECT_EQ(stats.sent, c.sent);
    EXPECT_EQ(stats.rejected, c.rejected);
    EXPECT_EQ(stats.lastAnswer, c.lastAnswer);
    EXPECT_EQ(collector.Problems(), std::vector<std::string>{});
    // Nothing processed is ever sent again.
    if (c.mode == Mode::Accept || c.mode == Mode::RejectSome) {
      EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Idle);
      for (const auto& [id, count] : collector.CountsById()) EXPECT_EQ(count, 1) << id;
    }
  }
}

TEST_F(CollectorClientTest, ResetConnectionKeepsTheRowsAndBacksOff) {
  ResettingServer server;
  auto client = MakeClient(server.Endpoint());
  TrackNumbered(*client, 0, 3);
  const auto step = client->DeliverOnce();
  EXPECT_EQ(step.outcome, Outcome::Retry);
  EXPECT_EQ(db_.Count(), 4);
  EXPECT_EQ(client->Stats().lastAnswer, "no answer");
}

TEST_F(CollectorClientTest, RetriesBackOffExponentiallyWithJitterUpToTheCap) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  CollectorOptions options;
  options.backoffBase = 2.0;
  options.backoffCap = 10.0;
  auto client = MakeClient(collector.Endpoint(), options);
  TrackNumbered(*client, 0, 1);
  ASSERT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
  TrackNumbered(*client, 1, 1);
  collector.SetMode(Mode::ServerError);
  const double full[] = {2, 4, 8, 10, 10};
  for (double delay : full) {
    SCOPED_TRACE(delay);
    const auto step = client->DeliverOnce();
    ASSERT_EQ(step.outcome, Outcome::Retry);
    EXPECT_GE(step.retryIn, delay / 2);
    EXPECT_LE(step.retryIn, delay);
  }
  collector.SetMode(Mode::Accept);
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
  collector.SetMode(Mode::ServerError);
  TrackNumbered(*client, 2, 1);
  EXPECT_LE(client->DeliverOnce().retryIn, 2.0);  // a success starts the series again
}

TEST_F(CollectorClientTest, TooLargeBatchesAreSplitUntilTheyPass) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  collector.SetMode(Mode::TooLarge);
  collector.SetMaxBatch(3);
  auto client = MakeClient(collector.Endpoint());
  TrackNumbered(*client, 0, 11);  // 12 rows with the "user" event
  int steps = 0;
  while (db_.Count() > 0 && steps < 20) {
    const auto step = client->DeliverOnce();
    ASSERT_NE(step.outcome, Outcome::Retry);
    ++steps;
  }
  EXPECT_EQ(db_.Count(), 0);
  EXPECT_EQ(client->Stats().sent, 12);
  const auto counts = collector.CountsById();
  EXPECT_EQ(counts.size(), 12u);
  for (const auto& [id, count] : counts) EXPECT_EQ(count, 1) << id;
}

TEST_F(CollectorClientTest, RefusedKeysPauseSendingUntilTheyChange) {
  LoopbackCollector collector(kGameKey, "ffffffffffffffffffffffffffffffffffffffff");
  auto client = MakeClient(collector.Endpoint());
  int refusals = 0;
  client->onKeysRefused = [&] { ++refusals; };
  TrackNumbered(*client, 0, 2);
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Unauthorized);
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Unauthorized);
  EXPECT_EQ(collector.InitCalls(), 1);  // paused: nothing more is asked
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(db_.Count(), 3);
  collector.SetKeys(kGameKey, kSecretKey);
  client->Keys({kGameKey, kSecretKey});  // the same keys do not end the pause
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Unauthorized);
  const std::string other = "00112233445566778899aabbccddeeff0011223f";
  collector.SetKeys(kGameKey, other);
  client->Keys({kGameKey, other});
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
  EXPECT_EQ(db_.Count(), 0);
}

TEST_F(CollectorClientTest, NothingIsSentWithoutKeysAndOneWarningSaysSo) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  auto client = MakeClient(collector.Endpoint());
  client->Keys({});
  engine::LogCapture log;
  TrackNumbered(*client, 0, 2);
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Idle);
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Idle);
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 1u);
  EXPECT_EQ(collector.InitCalls(), 0);
  EXPECT_EQ(db_.Count(), 3);
}

TEST_F(CollectorClientTest, QueueAtItsCapDropsTheOldestAndCountsThem) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  CollectorOptions options;
  options.queueCap = 5;
  auto client = MakeClient(collector.Endpoint(), options);
  engine::LogCapture log;
  TrackNumbered(*client, 0, 8);  // 9 rows with the "user" event
  EXPECT_EQ(db_.Count(), 5);
  EXPECT_EQ(client->Stats().dropped, 4);
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 1u);
  ASSERT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
  const auto counts = collector.CountsById();
  EXPECT_EQ(counts.begin()->first, "Test:3");
  EXPECT_EQ(counts.rbegin()->first, "Test:7");
}

TEST_F(CollectorClientTest, BatchesAreCutByCountAndBytes) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  CollectorOptions options;
  options.batchRows = 4;
  auto client = MakeClient(collector.Endpoint(), options);
  TrackNumbered(*client, 0, 9);  // 10 rows
  EXPECT_EQ(client->DeliverOnce().events, 4);
  EXPECT_EQ(client->DeliverOnce().events, 4);
  EXPECT_EQ(client->DeliverOnce().events, 2);

  auto rows = db_.Oldest(500, 1);
  EXPECT_TRUE(rows.empty());
  TrackNumbered(*client, 100, 3);
  rows = db_.Oldest(500, 1);
  EXPECT_EQ(rows.size(), 1u);  // the first row always goes, even alone over the limit
}

TEST_F(CollectorClientTest, SessionsStartEndAndSurviveACrash) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  {
    auto client = MakeClient(collector.Endpoint());
    TrackNumbered(*client, 0, 1);
    now_ += 30;
    TrackNumbered(*client, 1, 1);
    // A short pause keeps the session; a long one ends it at the pause and starts another.
    client->Pause(true);
    now_ += 5;
    client->Pause(false);
    client->Pause(true);
    now_ += 60;
    client->Pause(false);
    TrackNumbered(*client, 2, 1);
    now_ += 10;
    // The program dies here: no session end.
  }
  {
    auto client = MakeClient(collector.Endpoint());
    TrackNumbered(*client, 3, 1);
    client->EndSession();
    ASSERT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
  }
  std::vector<std::string> order;
  std::vector<long long> lengths, sessionNums;
  for (const auto& text : collector.Events()) {
    const auto e = nlohmann::json::parse(text);
    order.push_back(e.value("event_id", e["category"].get<std::string>()));
    sessionNums.push_back(e["session_num"]);
    if (e["category"] == "session_end") lengths.push_back(e["length"]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"user", "Test:0", "Test:1", "session_end", "user", "Test:2", "session_end",
                                             "user", "Test:3", "session_end"}));
  EXPECT_EQ(sessionNums, (std::vector<long long>{1, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
  // 30 s of play plus the 5 s pause; then the crashed session up to its last event (0 s).
  EXPECT_EQ(lengths, (std::vector<long long>{35, 0, 0}));
}

TEST_F(CollectorClientTest, UserIdIsKeptAcrossLaunches) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  std::string first;
  {
    auto client = MakeClient(collector.Endpoint());
    TrackNumbered(*client, 0, 1);
    first = client->Session().userId;
  }
  auto client = MakeClient(collector.Endpoint());
  TrackNumbered(*client, 1, 1);
  EXPECT_EQ(client->Session().userId, first);
  EXPECT_EQ(first.size(), 36u);
}

TEST_F(CollectorClientTest, StopWaitsAtMostItsGraceAndKeepsWhatWasNotDelivered) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  CollectorOptions options;
  options.gatherDelay = 0;
  auto client = MakeClient(collector.Endpoint(), options);
  client->Start();
  collector.SetMode(Mode::Hang);
  TrackNumbered(*client, 0, 2);
  const auto before = std::chrono::steady_clock::now();
  client->Stop(std::chrono::milliseconds(150));
  const auto took = std::chrono::steady_clock::now() - before;
  collector.Release();
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_EQ(db_.Count(), 3);
}

TEST_F(CollectorClientTest, ALoggedRunHoldsNoKeyNoSignatureAndNoPayload) {
  engine::LogCapture log;
  LoopbackCollector collector(kGameKey, kSecretKey);
  auto client = MakeClient(collector.Endpoint());
  TrackNumbered(*client, 0, 2, "Good");
  TrackNumbered(*client, 0, 2, "Bad");
  for (Mode mode : {Mode::ServerError, Mode::RejectSome, Mode::Accept}) {
    collector.SetMode(mode);
    client->DeliverOnce();
    TrackNumbered(*client, 10, 1, "Good");
  }
  client->Keys({kGameKey, "ffffffffffffffffffffffffffffffffffffffff"});
  client->DeliverOnce();
  ASSERT_FALSE(log.Texts().empty());
  std::vector<std::string> secrets = {kGameKey, kSecretKey, "ffffffffffffffffffffffffffffffffffffffff",
                                      client->Session().userId, client->Session().sessionId, "\"category\""};
  for (const auto& signature : collector.Signatures()) secrets.push_back(signature);
  for (const auto& line : log.Texts())
    for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

}  // namespace
