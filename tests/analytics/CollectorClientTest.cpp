/*
 * Runs the collector client against a loopback HTTP collector, a resetting server and a scripted
 * HTTP client. Tracking writes rows into the database, and a delivery step takes the oldest of
 * them, asks /init when needed, posts a batch and deletes rows only once the answer settles them.
 * Most tests call DeliverOnce by hand and compare its outcome with the rows left, the statistics
 * and what the collector received; others use the sender thread or Pump. Time comes from a
 * variable that the tests move. A session's first tracked event also queues a "user" event, so row
 * counts are one higher than the events tracked.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <sqlite3.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "analytics/AnalyticsDatabase.h"
#include "analytics/CollectorClient.h"
#include "analytics/CollectorEvent.h"
#include "engine/Log.h"
#include "engine/http/Gzip.h"
#include "engine/http/HttpClient.h"
#include "support/LoopbackCollector.h"

namespace {

using Mode = LoopbackCollector::Mode;
using Outcome = CollectorClient::Outcome;

// The collector checks signatures with its own copy of this pair, so a test that wants a delivery
// must give both sides the same keys.
const std::string kGameKey = "0123456789abcdef0123456789abcdef";
const std::string kSecretKey = "00112233445566778899aabbccddeeff00112233";
constexpr double kNow = 1700000000.0;

// The database outlives the clients made in a test. Dropping one client and making another on the
// same database therefore acts as a restart of the program.
class CollectorClientTest : public testing::Test {
 protected:
  // Endpoint, clock, seed and both timeouts are overwritten here, so setting them in the options
  // passed in has no effect. Other options, such as the queue cap or the batch size, are kept.
  std::unique_ptr<CollectorClient> MakeClient(const std::string& endpoint, CollectorOptions options = {}) {
    options.endpoint = endpoint;
    // The clock reads the fixture's variable on every call, so moving that variable moves time for
    // clients that already exist.
    options.clock = [this] { return now_; };
    options.seed = 11;
    // Short timeouts keep the tests with a hanging collector quick.
    options.totalTimeout = std::chrono::milliseconds(300);
    options.connectTimeout = std::chrono::milliseconds(300);
    auto client = std::make_unique<CollectorClient>(db_, options);
    client->Keys({kGameKey, kSecretKey});
    return client;
  }
  /// Tracks design events "Test:<first>".."Test:<first + n - 1>".
  static void TrackNumbered(CollectorClient& client, int first, int n, const char* prefix = "Test") {
    // A failed assertion here leaves only this helper, not the test that called it.
    for (int i = first; i < first + n; ++i) ASSERT_TRUE(client.TrackDesign(std::string(prefix) + ":" + std::to_string(i)));
  }

  AnalyticsDatabase db_;
  double now_ = kNow;
};

TEST_F(CollectorClientTest, DeliversSignedCompleteEventsWithTheServersTime) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  // The offset is taken when /init is asked, at five seconds past the start: 105 minus 5 gives
  // 100.
  collector.SetServerTime(kNow + 105);  // 100 s ahead of the client when it asks, 5 s in
  auto client = MakeClient(collector.Endpoint());
  ASSERT_TRUE(client->TrackProgression("Start", "level_1", std::nullopt));
  now_ += 5;
  ASSERT_TRUE(client->TrackProgression("Complete", "level_1", 42));
  const auto step = client->DeliverOnce();
  EXPECT_EQ(step.outcome, Outcome::Delivered);
  // The "user" event, the start and the completion travel in one batch.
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
  // An absent score leaves the field out instead of sending a zero.
  EXPECT_FALSE(start.contains("score"));
  EXPECT_EQ(complete["event_id"], "Complete:level_1");
  EXPECT_EQ(complete["score"], 42);
  EXPECT_EQ(start["v"], 2);
  EXPECT_EQ(start["session_num"], 1);
  // Stamped when tracked, corrected by the collector's clock being 100 s ahead.
  EXPECT_EQ(start["client_ts"], static_cast<long long>(kNow + 100));
  // Tracked 5 s after the start event, it gets its own time plus the same 100 s, not the time of
  // sending.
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
  // The columns after the outcome are rows left, sent and rejected. With five rows queued,
  // RejectSome takes three, refuses the two "Bad" ones and still empties the queue, since a
  // rejected event would be refused again. The last four answers settle nothing, so all five rows
  // stay.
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
    // Each case needs an empty queue, or rows kept by the case before would be added to the five
    // expected.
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
      // Queue and client are both made anew so that the five events just delivered do not count
      // towards the zero expected as sent.
      client = MakeClient(collector.Endpoint());
      TrackNumbered(*client, 0, 2, "Good");
      TrackNumbered(*client, 0, 2, "Bad");
      collector.SetMode(c.mode);
    }
    const auto step = client->DeliverOnce();
    // Lets go of a request that the hanging mode still holds, after the client has given up on it.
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
      // A second step finds nothing to send, which shows that both accepted and rejected rows were
      // deleted.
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
  // A connection that breaks is told apart from one that stays silent, which is reported as
  // "timeout".
  EXPECT_EQ(client->Stats().lastAnswer, "no answer");
}

TEST_F(CollectorClientTest, RetriesBackOffExponentiallyWithJitterUpToTheCap) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  CollectorOptions options;
  options.backoffBase = 2.0;
  options.backoffCap = 10.0;
  auto client = MakeClient(collector.Endpoint(), options);
  TrackNumbered(*client, 0, 1);
  // Gets /init out of the way, so the failures that follow come from posting events.
  ASSERT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
  TrackNumbered(*client, 1, 1);
  collector.SetMode(Mode::ServerError);
  // The full delay doubles from the base of 2 and stops at the cap: 2, 4, 8, then 10 where 16
  // would have come.
  const double full[] = {2, 4, 8, 10, 10};
  for (double delay : full) {
    SCOPED_TRACE(delay);
    const auto step = client->DeliverOnce();
    ASSERT_EQ(step.outcome, Outcome::Retry);
    // Jitter takes off up to half: the third failure, with a full delay of 8, may ask for anything
    // from 4 to 8 seconds. The delay is only returned, so the loop can run its steps back to back.
    EXPECT_GE(step.retryIn, delay / 2);
    EXPECT_LE(step.retryIn, delay);
  }
  collector.SetMode(Mode::Accept);
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
  collector.SetMode(Mode::ServerError);
  TrackNumbered(*client, 2, 1);
  // Had the series gone on, this delay would lie between 5 and 10.
  EXPECT_LE(client->DeliverOnce().retryIn, 2.0);  // a success starts the series again
}

TEST_F(CollectorClientTest, TooLargeBatchesAreSplitUntilTheyPass) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  collector.SetMode(Mode::TooLarge);
  // A batch of 12 is refused and halved to 6, then to 3, the first size this collector takes.
  collector.SetMaxBatch(3);
  auto client = MakeClient(collector.Endpoint());
  TrackNumbered(*client, 0, 11);  // 12 rows with the "user" event
  int steps = 0;
  // The step limit ends the test if the client stops making progress.
  while (db_.Count() > 0 && steps < 20) {
    const auto step = client->DeliverOnce();
    // Retry is what a single event that is still too large leads to, and 3 is above that.
    ASSERT_NE(step.outcome, Outcome::Retry);
    ++steps;
  }
  EXPECT_EQ(db_.Count(), 0);
  EXPECT_EQ(client->Stats().sent, 12);
  const auto counts = collector.CountsById();
  EXPECT_EQ(counts.size(), 12u);
  // A batch refused for its size was not taken, so sending its rows again in smaller batches must
  // not make duplicates.
  for (const auto& [id, count] : counts) EXPECT_EQ(count, 1) << id;
}

TEST_F(CollectorClientTest, RefusedKeysPauseSendingUntilTheyChange) {
  // The collector starts with another secret, so the client's signature does not match.
  LoopbackCollector collector(kGameKey, "ffffffffffffffffffffffffffffffffffffffff");
  auto client = MakeClient(collector.Endpoint());
  int refusals = 0;
  client->onKeysRefused = [&] { ++refusals; };
  TrackNumbered(*client, 0, 2);
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Unauthorized);
  // This answer comes from the pause itself, without a request, which is why /init is counted once
  // below.
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Unauthorized);
  EXPECT_EQ(collector.InitCalls(), 1);  // paused: nothing more is asked
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(db_.Count(), 3);
  // From here the collector would accept the client's keys. That the next step is still refused
  // shows that the client compares the new keys with the old ones and does not ask again.
  collector.SetKeys(kGameKey, kSecretKey);
  client->Keys({kGameKey, kSecretKey});  // the same keys do not end the pause
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Unauthorized);
  // A difference in the last digit is enough to count as new keys and end the pause.
  const std::string other = "00112233445566778899aabbccddeeff0011223f";
  collector.SetKeys(kGameKey, other);
  client->Keys({kGameKey, other});
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
  EXPECT_EQ(db_.Count(), 0);
}

// No keys is a player's usual build: one line in the log, no warning on the console.
TEST_F(CollectorClientTest, NothingIsSentWithoutKeysAndOneLogLineSaysSo) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  auto client = MakeClient(collector.Endpoint());
  // Takes away the keys that MakeClient has set.
  client->Keys({});
  engine::LogCapture log;
  TrackNumbered(*client, 0, 2);
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Idle);
  // The second step must stay silent: the line about missing keys is expected once, not per step.
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Idle);
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 0u);
  const auto lines = log.Texts(engine::LogLevel::Info);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& t) { return t.find("no collector keys") != std::string::npos; }), 1);
  EXPECT_EQ(collector.InitCalls(), 0);
  // Events are queued without keys too, so they can go out once keys are given.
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
  // Nine rows against a cap of 5 push out four: "user" and "Test:0" to "Test:2".
  EXPECT_EQ(client->Stats().dropped, 4);
  // Four drops give one warning, so a long time offline does not flood the log.
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 1u);
  ASSERT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
  const auto counts = collector.CountsById();
  // The map is sorted by id, and with single digits that is the order of tracking, so its ends are
  // the oldest and the newest row kept.
  EXPECT_EQ(counts.begin()->first, "Test:3");
  EXPECT_EQ(counts.rbegin()->first, "Test:7");
}

TEST_F(CollectorClientTest, BatchesAreCutByCountAndBytes) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  CollectorOptions options;
  options.batchRows = 4;
  auto client = MakeClient(collector.Endpoint(), options);
  TrackNumbered(*client, 0, 9);  // 10 rows
  // Ten rows at four per batch go out as 4, 4 and 2.
  EXPECT_EQ(client->DeliverOnce().events, 4);
  EXPECT_EQ(client->DeliverOnce().events, 4);
  EXPECT_EQ(client->DeliverOnce().events, 2);

  // The queue is empty here, so there is no first row to let through.
  auto rows = db_.Oldest(500, 1);
  EXPECT_TRUE(rows.empty());
  TrackNumbered(*client, 100, 3);
  // The second argument limits the bytes. One byte is less than any body, yet a row must come
  // back, or an oversized event would block the queue for good.
  rows = db_.Oldest(500, 1);
  EXPECT_EQ(rows.size(), 1u);  // the first row always goes, even alone over the limit
}

// Follows three sessions over a moving clock. The first runs from 0 to 35 s, the second consists
// of one event at 95 s and is cut off, and the third belongs to the next client. The database has
// to carry enough about an open session for a later client to close it.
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
    // The pause starts at 35 s and lasts 60 s, long enough to end the session. The end is dated to
    // the start of the pause, so the time away is not counted as play.
    now_ += 60;
    client->Pause(false);
    TrackNumbered(*client, 2, 1);
    // These 10 s after the last event must not show up in the length of the cut-off session,
    // because nothing was stored to prove them.
    now_ += 10;
    // The program dies here: no session end.
  }
  {
    // Destroying the first client queued no end for its session; this one finds the session open
    // and queues the end before its own "user" event.
    auto client = MakeClient(collector.Endpoint());
    TrackNumbered(*client, 3, 1);
    client->EndSession();
    // One step carries all ten events, so the order checked below is the order in the queue.
    ASSERT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
  }
  std::vector<std::string> order;
  std::vector<long long> lengths, sessionNums;
  for (const auto& text : collector.Events()) {
    const auto e = nlohmann::json::parse(text);
    // Events without an id, such as "user" and "session_end", are listed by their category.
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
  // A second client on the same database must read the stored id instead of making a new one.
  auto client = MakeClient(collector.Endpoint());
  TrackNumbered(*client, 1, 1);
  EXPECT_EQ(client->Session().userId, first);
  EXPECT_EQ(first.size(), 36u);
}

TEST_F(CollectorClientTest, StopWaitsAtMostItsGraceAndKeepsWhatWasNotDelivered) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  CollectorOptions options;
  // With no gathering time the sender does not hold back the events, so Stop meets a request that
  // is already under way or about to start.
  options.gatherDelay = 0;
  auto client = MakeClient(collector.Endpoint(), options);
  client->Start();
  collector.SetMode(Mode::Hang);
  TrackNumbered(*client, 0, 2);
  const auto before = std::chrono::steady_clock::now();
  // The grace is shorter than the 300 ms request timeout, so the request cannot finish by itself
  // within it.
  client->Stop(std::chrono::milliseconds(150));
  const auto took = std::chrono::steady_clock::now() - before;
  collector.Release();
  // The limit is ten times the grace, to leave room for a slow machine while still catching a Stop
  // that waits for the collector.
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  // No answer came, so the two events and the "user" event are all still queued.
  EXPECT_EQ(db_.Count(), 3);
}

TEST_F(CollectorClientTest, ALoggedRunHoldsNoKeyNoSignatureAndNoPayload) {
  engine::LogCapture log;
  LoopbackCollector collector(kGameKey, kSecretKey);
  auto client = MakeClient(collector.Endpoint());
  TrackNumbered(*client, 0, 2, "Good");
  TrackNumbered(*client, 0, 2, "Bad");
  // Walks through a server error, a rejection and a success, since each of them may write its own
  // log lines.
  for (Mode mode : {Mode::ServerError, Mode::RejectSome, Mode::Accept}) {
    collector.SetMode(mode);
    client->DeliverOnce();
    TrackNumbered(*client, 10, 1, "Good");
  }
  // Changed keys the collector does not know add a refusal to what may be logged.
  client->Keys({kGameKey, "ffffffffffffffffffffffffffffffffffffffff"});
  client->DeliverOnce();
  // Without any lines the search below would pass without having checked anything.
  ASSERT_FALSE(log.Texts().empty());
  // The quoted word "category" opens every stored body, so finding it would mean that a payload
  // was logged. The signatures the collector received are added next.
  std::vector<std::string> secrets = {kGameKey, kSecretKey, "ffffffffffffffffffffffffffffffffffffffff",
                                      client->Session().userId, client->Session().sessionId, "\"category\""};
  for (const auto& signature : collector.Signatures()) secrets.push_back(signature);
  for (const auto& line : log.Texts())
    for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// What a kill between a batch's send and its answer leaves: the same batch, with the same
// event_uuids, goes first after the restart; nothing else arrives twice.
TEST_F(CollectorClientTest, ABatchWhoseAnswerNeverCameGoesAgainWithTheSameUuidsOnly) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  // The collector takes note of the events but never answers, so the client cannot know that they
  // arrived.
  collector.SetMode(Mode::RecordThenHang);
  auto client = MakeClient(collector.Endpoint());
  TrackNumbered(*client, 0, 3);
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Retry);  // the answer never came
  collector.Release();
  client.reset();  // the program dies here
  collector.SetMode(Mode::Accept);
  client = MakeClient(collector.Endpoint());
  TrackNumbered(*client, 3, 2);
  // By now the queue also holds the cut-off session's end, a new "user" event and two more events.
  // Only the four rows sent before may go in this step: the edges of a batch in flight are kept in
  // the database.
  const auto first = client->DeliverOnce();
  EXPECT_EQ(first.outcome, Outcome::Delivered);
  EXPECT_EQ(first.events, 4);  // the batch in flight, alone
  // Delivers the rest; the loop stops at the first step that has nothing to send.
  while (client->DeliverOnce().outcome == Outcome::Delivered) {
  }
  EXPECT_EQ(db_.Count(), 0);
  const auto events = collector.Events();
  const auto uuids = collector.CountsByUuid();
  int twice = 0, total = 0;
  for (const auto& [uuid, n] : uuids) {
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_LE(n, 2) << uuid;
    // Adds 1 for each uuid seen exactly twice.
    twice += n == 2;
    total += n;
  }
  EXPECT_EQ(total, static_cast<int>(events.size()));  // every event carried its uuid
  EXPECT_EQ(twice, 4);
  // user, 3 events, the cut-off session's end, user, 2 events: 8 events, 4 of them twice.
  EXPECT_EQ(events.size(), 12u);
}

// A queue written before events had uuids: opened without walking it, every row delivered once
// with a uuid of its own.
TEST_F(CollectorClientTest, AQueueOfTheOlderShapeIsDeliveredWholeWithUuids) {
  const auto dir = std::filesystem::temp_directory_path() / ("herd-old-queue-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto file = dir / AnalyticsDatabase::kFileName;
  {
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &old), SQLITE_OK);
    // The tables are made by hand, since AnalyticsDatabase would create the present shape. The
    // events table here has no place for a uuid.
    ASSERT_EQ(sqlite3_exec(old,
                           "CREATE TABLE events(id INTEGER PRIMARY KEY AUTOINCREMENT, client_ts REAL NOT NULL, body TEXT NOT NULL);"
                           "CREATE TABLE state(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;"
                           "CREATE TABLE outside_calls(id INTEGER PRIMARY KEY AUTOINCREMENT, service TEXT NOT NULL, "
                           "name TEXT NOT NULL, parameters TEXT NOT NULL, time REAL NOT NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(old, "INSERT INTO events(client_ts, body) VALUES(?, ?)", -1, &insert, nullptr);
    const CollectorEvent::Session session{"6f1c0e4a-2b8d-4c3e-9a71-5d2f8e0b6c14", "0b9e7d2c-41f6-4a8b-b3c5-e2d17f9a6c08", 1};
    for (int i = 0; i < 3; ++i) {
      const std::string body = CollectorEvent::Body(CollectorEvent::Device::Current(), session, "design",
                                                    {{"event_id", "Old:" + std::to_string(i)}});
      sqlite3_bind_double(insert, 1, kNow);
      // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not point into a
      // string that dies with this round of the loop.
      sqlite3_bind_text(insert, 2, body.c_str(), -1, SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
      // A statement that has run must be reset before it can take new values and run again.
      sqlite3_reset(insert);
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one
    // open.
    sqlite3_finalize(insert);
    sqlite3_close(old);
  }
  {
    LoopbackCollector collector(kGameKey, kSecretKey);
    AnalyticsDatabase db;
    ASSERT_TRUE(db.Open(file));
    CollectorOptions options;
    options.endpoint = collector.Endpoint();
    options.clock = [this] { return now_; };
    CollectorClient client(db, options);
    client.Keys({kGameKey, kSecretKey});
    const auto step = client.DeliverOnce();
    EXPECT_EQ(step.outcome, Outcome::Delivered);
    // This client tracks nothing itself, so no "user" event joins the three old rows.
    EXPECT_EQ(step.events, 3);
    EXPECT_EQ(db.Count(), 0);
    // Three different uuids: rows without one must not end up sharing a value.
    EXPECT_EQ(collector.CountsByUuid().size(), 3u);
    EXPECT_EQ(collector.CountsById(), (std::map<std::string, int>{{"Old:0", 1}, {"Old:1", 1}, {"Old:2", 1}}));
  }
  std::filesystem::remove_all(dir);
}

// A collector that refuses even one event as too large: halved down to one, that event is kept
// and retried with back-off, with one warning per batch size and nothing dropped.
TEST_F(CollectorClientTest, TooLargeHalvesDownToOneEventThenKeepsItAndBacksOff) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  // With both clocks equal, no warning about the server's time can join those counted below.
  collector.SetServerTime(kNow);
  collector.SetMode(Mode::TooLarge);
  // A limit of zero turns down even a single event.
  collector.SetMaxBatch(0);
  auto client = MakeClient(collector.Endpoint());
  TrackNumbered(*client, 0, 3);  // 4 rows with the "user" event
  engine::LogCapture log;
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Split);  // 4 -> 2
  EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Split);  // 2 -> 1
  double lastDelay = 0;
  for (int i = 0; i < 3; ++i) {
    const auto step = client->DeliverOnce();
    EXPECT_EQ(step.outcome, Outcome::Retry);
    // Jitter can halve a delay, so it is compared with half of the one before. With full delays of
    // 2 and 4, the first is at most 2 and the second at least 2, which is well above 1.
    EXPECT_GT(step.retryIn, lastDelay / 2);
    lastDelay = step.retryIn;
  }
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 3u);  // for 4, 2 and 1 event
  EXPECT_EQ(db_.Count(), 4);
  // An event that is too large stays queued and does not count as rejected by the collector.
  EXPECT_EQ(client->Stats().rejected, 0);
}

TEST_F(CollectorClientTest, ARejectedBatchIsDeletedNamedOnceAndBacksOff) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  collector.SetServerTime(kNow);
  collector.SetMode(Mode::RejectSome);
  CollectorOptions options;
  options.batchRows = 2;
  auto client = MakeClient(collector.Endpoint(), options);
  TrackNumbered(*client, 0, 3, "Bad");  // batches: user + Bad:0, Bad:1 + Bad:2
  engine::LogCapture log;
  const auto first = client->DeliverOnce();
  // The "user" event in this batch was accepted, but one refused event is enough for the step to
  // count as Rejected.
  EXPECT_EQ(first.outcome, Outcome::Rejected);
  EXPECT_GT(first.retryIn, 0);
  const auto second = client->DeliverOnce();
  EXPECT_EQ(second.outcome, Outcome::Rejected);
  // The right side comes to 0.49 times the first delay, just under the half that jitter may take
  // off.
  EXPECT_GT(second.retryIn, first.retryIn / 2 * 2 * 0.49);  // the series goes on: no reset
  EXPECT_EQ(db_.Count(), 0);
  EXPECT_EQ(client->Stats().rejected, 3);
  const auto warnings = log.Texts(engine::LogLevel::Warning);
  // Two batches were refused for the same reason, and the second one is not announced again.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("fields: invalid"), std::string::npos) << warnings[0];
}

TEST_F(CollectorClientTest, AServerTimeOutsideASaneWindowIsIgnoredWithOneWarning) {
  struct Case {
    const char* name;
    double serverTs;
    long long clientTs;
    size_t warnings;
  };
  // A time outside the window counts as no correction at all: the events keep the client's own
  // time and are delivered all the same.
  const Case kCases[] = {
      {"100 s ahead", kNow + 100, static_cast<long long>(kNow + 100), 0},
      {"zero", 0, static_cast<long long>(kNow), 1},
      {"past the year 5000", 99999999999.0, static_cast<long long>(kNow), 1},
      {"before 2020", 1500000000.0, static_cast<long long>(kNow), 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The loop below checks all events the collector got, so none may be left from an earlier case
    // with another offset.
    ASSERT_TRUE(db_.Open({}));
    LoopbackCollector collector(kGameKey, kSecretKey);
    collector.SetServerTime(c.serverTs);
    auto client = MakeClient(collector.Endpoint());
    TrackNumbered(*client, 0, 1);
    engine::LogCapture log;
    // Making the client and tracking come before the capture, so the warnings counted are those of
    // this step.
    ASSERT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), c.warnings);
    for (const auto& text : collector.Events()) EXPECT_EQ(nlohmann::json::parse(text)["client_ts"], c.clientTs);
  }
}

// Each kind of failure is one line naming it, and not again while it goes on.
TEST_F(CollectorClientTest, EachKindOfDeliveryFailureIsLoggedOnceWhileItLasts) {
  const std::string closed = ClosedPortEndpoint();
  LoopbackCollector collector(kGameKey, kSecretKey);
  collector.SetServerTime(kNow);
  struct Case {
    const char* name;
    std::string endpoint;
    Mode mode;
    const char* kind;
  };
  // The first two endpoints never get as far as an answer from the collector, so its mode plays no
  // part in them. The other two need a working /init before the failure is switched on.
  const Case kCases[] = {
      {"refused", closed, Mode::Accept, "refused"},
      {"policy", "http://example.com", Mode::Accept, "policy"},
      {"5xx", collector.Endpoint(), Mode::ServerError, "500"},
      {"timeout", collector.Endpoint(), Mode::Hang, "timeout"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db_.Open({}));
    collector.SetMode(Mode::Accept);
    auto client = MakeClient(c.endpoint);
    TrackNumbered(*client, 0, 1);
    if (c.mode != Mode::Accept) {
      ASSERT_EQ(client->DeliverOnce().outcome, Outcome::Delivered);  // past /init
    }
    // The delivery above emptied the queue, and with nothing queued a step would be Idle instead
    // of Retry.
    TrackNumbered(*client, 1, 1);
    collector.SetMode(c.mode);
    engine::LogCapture log;
    // Three failures in a row at the same time of the test clock must give a single warning.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Retry);
    collector.Release();
    const auto warnings = log.Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.kind), std::string::npos) << warnings[0];
    // Long after, a failure that still lasts is said again.
    now_ += CollectorClient::kFailureLogInterval;
    EXPECT_EQ(client->DeliverOnce().outcome, Outcome::Retry);
    collector.Release();
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 2u);
    // The clock is shared by all cases; the next client has to start level with the collector's
    // time again.
    now_ = kNow;
  }
}

/// An HTTP client whose answers come only when the test gives them, as a browser's fetch
/// completes on a later frame; waiting on it is a fault of the caller.
class FrameHttp : public engine::HttpClient {
 public:
  // The client owns its HTTP object, so the test cannot reach it directly. Both hold this shared
  // record instead: the client's side adds requests, and the test reads them and puts in the
  // answer.
  struct Wire {
    std::vector<engine::HttpRequest> started;
    std::optional<engine::HttpResponse> answer;
  };
  explicit FrameHttp(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}
  void Start(const engine::HttpRequest& request) override {
    // Kept as a copy, so the test can look at the address and body after the client is done with
    // the request.
    wire_->started.push_back(request);
    running_ = true;
  }
  // Hands out an answer once and only while a request runs; until the test provides one, the
  // request counts as still under way.
  std::optional<engine::HttpResponse> Poll() override {
    if (!running_ || !wire_->answer) return std::nullopt;
    running_ = false;
    auto answer = std::move(wire_->answer);
    // Moving out of an optional leaves it holding an emptied value. Without this reset the next
    // request would be answered at once with that remainder.
    wire_->answer.reset();
    return answer;
  }
  // Reports a failure instead of blocking, so a sender that waits while being pumped fails the
  // test without hanging it.
  void WaitUntil(std::chrono::steady_clock::time_point) override { ADD_FAILURE() << "the frame waited on the network"; }
  void Wake() override {}
  void Cancel() override { running_ = false; }

 private:
  std::shared_ptr<FrameHttp::Wire> wire_;
  bool running_ = false;
};

TEST_F(CollectorClientTest, APumpedSenderNeverWaitsAndFinishesWhenTheAnswerComes) {
  auto wire = std::make_shared<FrameHttp::Wire>();
  CollectorOptions options;
  options.gatherDelay = 0;
  // The shared record is captured by value, so HTTP objects the client makes later report to the
  // same place.
  options.makeHttp = [wire] { return std::make_unique<FrameHttp>(wire); };
  auto client = MakeClient("https://collector.example", options);
  TrackNumbered(*client, 0, 2);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) client->Pump();
  };
  // Several frames without an answer must start one request, not one per frame.
  frames(3);
  ASSERT_EQ(wire->started.size(), 1u);
  EXPECT_NE(wire->started[0].url.find("/init"), std::string::npos);
  wire->answer = engine::HttpResponse{};
  wire->answer->status = 200;
  // to_string writes the time with six decimals, as in 1700000000.000000, which is still a valid
  // JSON number.
  wire->answer->body = "{\"enabled\":true,\"server_ts\":" + std::to_string(kNow) + "}";
  // A single frame takes the answer to /init and starts the next request; a sender that did one
  // thing per frame would need two.
  frames(1);
  ASSERT_EQ(wire->started.size(), 2u);  // the events go on the frame the answer came
  EXPECT_NE(wire->started[1].url.find("/events"), std::string::npos);
  frames(5);
  EXPECT_EQ(db_.Count(), 3);  // sent, not answered: still queued
  // The batch is sent as a gzip-compressed JSON array, here with the "user" event and the two
  // tracked ones.
  const auto batch = nlohmann::json::parse(*engine::GzipDecompress(wire->started[1].body));
  ASSERT_EQ(batch.size(), 3u);
  std::set<std::string> uuids;
  for (const auto& event : batch) uuids.insert(event["event_uuid"].get<std::string>());
  EXPECT_EQ(uuids.size(), 3u);
  // The status alone settles the batch; an answer without a body is enough to delete its rows.
  wire->answer = engine::HttpResponse{};
  wire->answer->status = 200;
  frames(1);
  EXPECT_EQ(db_.Count(), 0);
  frames(3);
  EXPECT_EQ(wire->started.size(), 2u);  // nothing more to send
  EXPECT_EQ(client->Stats().sent, 3);
}

// The sender thread, asleep with nothing to do, wakes for an event and sends it once the
// gathering time has passed.
TEST_F(CollectorClientTest, TheSenderThreadSendsAGatheredBurstInOneRequest) {
  LoopbackCollector collector(kGameKey, kSecretKey);
  collector.SetServerTime(kNow);
  CollectorOptions options;
  // Long compared with the time that tracking three events takes, so all of them are queued before
  // the sender goes.
  options.gatherDelay = 0.2;
  auto client = MakeClient(collector.Endpoint(), options);
  client->Start();
  TrackNumbered(*client, 0, 3);
  // A guard against a stuck sender, not a pace.
  ASSERT_TRUE(collector.WaitForAnswered(1, "Test:2", 10));
  // Stopped before the counts are read, so that a late second request could not slip in between
  // the two checks.
  client->Stop(std::chrono::milliseconds(0));
  EXPECT_EQ(collector.EventPosts(), 1);
  // The "user" event and the three tracked ones, all from that single post.
  EXPECT_EQ(collector.CountsById().size(), 4u);
}

}  // namespace
