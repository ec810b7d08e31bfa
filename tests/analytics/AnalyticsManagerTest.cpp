/*
 * Drives the analytics facade from game calls down to the stored queue and the preference
 * counters. A call on VoskSDK passes through AnalyticsManager, which updates the counters and
 * raises its events, and the provider turns it into rows that the tests read back by id. The
 * CollectorEvent tests need no fixture: they pin the name rules, the score conversion and the
 * exact text of a body. The later tests cover refusal, withdrawn consent, malformed keys and a
 * delivery to a loopback collector. Preferences, listeners and the wrapper are static state, so
 * tests that loop over cases clear what the case before left or use fresh names.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "analytics/AnalyticsStorageHelper.h"
#include "analytics/CollectorEvent.h"
#include "analytics/GameAnalyticsProvider.h"
#include "analytics/VoskSDK.h"
#include "analytics/VoskSettings.h"
#include "analytics/AnalyticsFixture.h"
#include "support/LoopbackCollector.h"

namespace {

using Provider = VoskSDK::AnalyticsProvider;
using Strings = std::vector<std::string>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST_F(AnalyticsTest, GameStartsAndEndsAreCountedAndReported) {
  EXPECT_TRUE(VoskSDK::OnGameStarted("level_1"));
  EXPECT_TRUE(AnalyticsManager::HasGameStarted);
  // The score is sent as a whole number, cut towards zero, so 12.9 must show up as 12 in the body
  // below.
  EXPECT_TRUE(VoskSDK::OnGameFinished(true, 12.9f, "level_1", {}));
  EXPECT_FALSE(AnalyticsManager::HasGameStarted);
  EXPECT_TRUE(VoskSDK::OnGameStarted(std::nullopt));
  EXPECT_TRUE(VoskSDK::OnGameFinished(false, 3.0f, {}));

  EXPECT_EQ(AnalyticsStorageHelper::GetGameCount(), 2);
  EXPECT_EQ(AnalyticsStorageHelper::GetSuccessfulGameCount(), 1);
  EXPECT_EQ(AnalyticsStorageHelper::GetLevel(), std::nullopt);  // the last end carried no level
  EXPECT_EQ(QueuedIds(), (Strings{"user", "Start:level_1", "Complete:level_1", "Start:game", "Fail:game"}));
  const auto rows = GameAnalyticsWrapper::Database().Oldest(10, SIZE_MAX);
  // Row 0 is the session's "user" event, so row 1 is the start, which has no score, and row 2 the
  // completion.
  EXPECT_NE(rows[2].body.find("\"score\":12"), std::string::npos);
  EXPECT_EQ(rows[1].body.find("\"score\""), std::string::npos);
}

TEST_F(AnalyticsTest, FacadeOverloadsForwardWithTheirDefaults) {
  struct Seen {
    bool complete;
    float score;
    std::string level;
  };
  std::vector<Seen> seen;
  AnalyticsManager::OnGameFinishedEvent.AddListener(
      [&](bool complete, float score, const std::string& level, const VoskSDK::Properties&) { seen.push_back({complete, score, level}); });
  // With a score alone the game counts as completed and the level falls back to "game".
  VoskSDK::OnGameFinished(5.0f);
  VoskSDK::OnGameFinished(false, 6.0f, {});
  VoskSDK::OnGameFinished(true, 7.0f, "level_3", {});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].complete);
  EXPECT_EQ(seen[0].level, "game");
  EXPECT_FALSE(seen[1].complete);
  EXPECT_EQ(seen[2].level, "level_3");
  EXPECT_EQ(AnalyticsStorageHelper::GetLevel(), "level_3");
  EXPECT_STREQ(VoskSDK::Version, "1.0.6");
}

TEST_F(AnalyticsTest, WinRateFollowsTheCountsAndStaysWithinOne) {
  EXPECT_EQ(AnalyticsStorageHelper::GetWinRate(), std::nullopt);
  struct Case {
    int games, successes;
    double rate;
  };
  // No games gives 0 instead of a division by zero, and 3 successes in 2 games, which would be
  // 1.5, is held at 1.
  constexpr Case kCases[] = {{0, 0, 0.0}, {4, 1, 0.25}, {3, 3, 1.0}, {2, 3, 1.0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.games);
    engine::Prefs::SetInt(AnalyticsStorageHelper::kGameCount, c.games);
    engine::Prefs::SetInt(AnalyticsStorageHelper::kSuccessfulGameCount, c.successes);
    EXPECT_EQ(AnalyticsStorageHelper::GetWinRate(), c.rate);
  }
  // A rate needs both keys: with one of them gone the answer is "unknown", not 0.
  engine::Prefs::DeleteKey(AnalyticsStorageHelper::kSuccessfulGameCount);
  EXPECT_EQ(AnalyticsStorageHelper::GetWinRate(), std::nullopt);
}

// A score is best only when it is finite and above the stored one, with an absent score read as 0.
// For {5, NaN, 6} the NaN is passed over and 6 still beats 5. Infinity must not be stored either,
// since no later score could exceed it.
TEST_F(AnalyticsTest, BestScoreTakesOnlyStrictlyGreaterFiniteScores) {
  struct Case {
    const char* name;
    std::vector<float> scores;
    std::vector<bool> best;
    std::optional<float> stored;
  };
  const Case kCases[] = {
      {"rises", {5, 3, 5, 8}, {true, false, false, true}, 8.0f},
      {"NaN first", {kNaN}, {false}, std::nullopt},
      {"NaN after a score", {5, kNaN, 6}, {true, false, true}, 6.0f},
      {"infinity", {kInf, 2}, {false, true}, 2.0f},
      {"not above the absent zero", {-1, 0}, {false, false}, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A best score left by the case before would change which scores count as best here.
    engine::Prefs::DeleteAll();
    std::vector<bool> best;
    const int id = AnalyticsManager::OnGamePlayed.AddListener([&](int, bool b) { best.push_back(b); });
    for (float s : c.scores) AnalyticsManager::TrackGameFinished(true, s, "level_1");
    // The listener refers to this round's local vector, so it has to go before the vector does.
    AnalyticsManager::OnGamePlayed.RemoveListener(id);
    EXPECT_EQ(best, c.best);
    EXPECT_EQ(AnalyticsStorageHelper::HasHighScore(), c.stored.has_value());
    if (c.stored) {
      EXPECT_EQ(AnalyticsStorageHelper::GetHighScore(), *c.stored);
    }
  }
}

// The best score is written even when nobody listens. The listener added afterwards sees the
// second game only: count 2 from two starts, and no best because 30 is below 40.
TEST_F(AnalyticsTest, BestScoreIsKeptWithoutListenersAndOnGamePlayedCarriesTheCount) {
  AnalyticsManager::TrackGameStarted("level_1");
  AnalyticsManager::TrackGameFinished(true, 40, "level_1");
  EXPECT_EQ(AnalyticsStorageHelper::GetHighScore(), 40.0f);
  std::vector<std::pair<int, bool>> played;
  AnalyticsManager::OnGamePlayed.AddListener([&](int count, bool best) { played.emplace_back(count, best); });
  AnalyticsManager::TrackGameStarted("level_2");
  AnalyticsManager::TrackGameFinished(false, 30, "level_2");
  EXPECT_EQ(played, (std::vector<std::pair<int, bool>>{{2, false}}));
}

TEST_F(AnalyticsTest, LaunchCountRaisesFirstLaunchOnce) {
  int first = 0, launches = 0, resumes = 0;
  AnalyticsManager::OnApplicationFirstLaunchEvent.AddListener([&] { ++first; });
  AnalyticsManager::OnApplicationLaunchEvent.AddListener([&] { ++launches; });
  AnalyticsManager::OnApplicationResumeEvent.AddListener([&] { ++resumes; });
  // The first call takes the count from 0 to 1 and raises both events; the second raises only the
  // launch event. A resume leaves the count alone.
  AnalyticsManager::TrackApplicationLaunch();
  AnalyticsManager::TrackApplicationLaunch();
  AnalyticsManager::OnApplicationResume();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(launches, 2);
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(AnalyticsStorageHelper::GetAppLaunchCount(), 2);
}

TEST_F(AnalyticsTest, AdvertisementCountersCount) {
  AnalyticsStorageHelper::IncrementFSShownCount();
  AnalyticsStorageHelper::IncrementFSShownCount();
  AnalyticsStorageHelper::IncrementRVShownCount();
  // The keys are spelled out because installed games already hold their counts under these names.
  EXPECT_EQ(engine::Prefs::GetInt("Vosk_FSShownCount"), 2);
  EXPECT_EQ(engine::Prefs::GetInt("Vosk_RVShownCount"), 1);
}

TEST_F(AnalyticsTest, CustomEventsGoToTheirProviders) {
  struct Case {
    std::vector<Provider> providers;
    bool designEvent;
  };
  // An empty provider list still reaches GameAnalytics. Naming only VoskAnalytics keeps the event
  // out of the collector's queue.
  const Case kCases[] = {{{}, true}, {{Provider::GameAnalytics}, true}, {{Provider::VoskAnalytics}, false},
                         {{Provider::VoskAnalytics, Provider::GameAnalytics}, true}};
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(n);
    // The queue is not cleared between cases, so a repeated name would be found from an earlier
    // round.
    const std::string name = "shop:open_" + std::to_string(n++);
    EXPECT_TRUE(VoskSDK::TrackCustomEvent(name, {}, "", c.providers));
    const auto ids = QueuedIds();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), name) != ids.end(), c.designEvent);
  }
}

TEST(CollectorEvent, NamesFollowTheCollectorsRules) {
  struct Case {
    std::string name;
    bool valid;
  };
  // One to five parts joined by colons are allowed, none of them empty: "a:b:c:d:e" passes and a
  // sixth part does not. A part of 64 characters passes and one of 65 fails. Control characters,
  // non-ASCII bytes and the percent sign are refused. The last entry gives its length so that the
  // zero byte inside it reaches the check instead of ending the string.
  const Case kCases[] = {
      {"level_1", true},
      {"(!)_FINISH_EVENT_DEBUG_(!)", true},
      {"Shop:buy item-2.v(3)?", true},
      {"", false},
      {"a::b", false},
      {":a", false},
      {"a:", false},
      {std::string(64, 'x'), true},
      {std::string(65, 'x'), false},
      {"a:b:c:d:e", true},
      {"a:b:c:d:e:f", false},
      {"level\n1", false},
      {"caf\xc3\xa9", false},
      {"100%", false},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CollectorEvent::ValidName(c.name), c.valid);
  }
}

TEST(CollectorEvent, ScoresAreClampedAndNonFiniteOnesLeftOut) {
  struct Case {
    float score;
    std::optional<int> sent;
  };
  // Fractions are cut towards zero, so -3.7 becomes -3. Values beyond int are clamped before the
  // conversion, since casting an out-of-range float to int is undefined in C++. NaN and the
  // infinities have no sensible integer and give no score at all.
  const Case kCases[] = {{12.9f, 12},       {-3.7f, -3},         {0.0f, 0},          {1e20f, INT_MAX},
                         {-1e20f, INT_MIN}, {kNaN, std::nullopt}, {kInf, std::nullopt}, {-kInf, std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.score);
    EXPECT_EQ(CollectorEvent::Score(c.score), c.sent);
  }
}

// Stored queues hold bodies in this form and send them as they are: it must not drift.
TEST(CollectorEventBody, IsWrittenInTheFormStoredQueuesHold) {
  CollectorEvent::Device device;
  device.osVersion = "linux 6.1";
  // The quote, backslash, control byte and newline in the ids exercise each kind of escaping in
  // the expected text.
  const CollectorEvent::Session session{"u\"1\\", "s\x01\n", 3};
  const std::string body = CollectorEvent::Body(device, session, "design", {{"event_id", "A:b"}, {"value", 1.5}});
  EXPECT_EQ(body,
            "{\"category\":\"design\",\"v\":2,\"user_id\":\"u\\\"1\\\\\",\"session_id\":\"s\\u0001\\n\","
            "\"session_num\":3,\"sdk_version\":\"rest api v2\",\"os_version\":\"linux 6.1\",\"manufacturer\":"
            "\"unknown\",\"device\":\"unknown\",\"platform\":\"linux\",\"event_id\":\"A:b\",\"value\":1.5}");
  // The timestamp and uuid are spliced in behind the opening brace and the rest of the stored body
  // stays byte for byte the same.
  EXPECT_EQ(CollectorEvent::WithTimestamp(body, 1700000000, "0b9e"),
            "{\"client_ts\":1700000000,\"event_uuid\":\"0b9e\"," + body.substr(1));
  // An empty object must not get a comma after the timestamp, and without a uuid that field is
  // left out.
  EXPECT_EQ(CollectorEvent::WithTimestamp("{}", 5), "{\"client_ts\":5}");
  // Builds the expected body from the one above: cut before the event's own fields, closed again,
  // and with the six letters of "design" at offset 13 replaced by "user".
  EXPECT_EQ(CollectorEvent::Body(device, session, "user"),
            body.substr(0, body.find(",\"event_id\"")).replace(13, 6, "user") + "}");
}

TEST_F(AnalyticsTest, InvalidNamesAreRefusedCountedAndNeverQueued) {
  engine::LogCapture log;
  EXPECT_FALSE(VoskSDK::OnGameStarted("level 1: the start"));
  EXPECT_FALSE(VoskSDK::TrackCustomEvent("bad/name", {}, "", {}));
  EXPECT_TRUE(VoskSDK::OnGameStarted(""));  // an empty level is "game"
  EXPECT_EQ(QueuedIds(), (Strings{"user", "Start:game"}));
  // Both refused calls are counted and warned about, and neither leaves a row.
  EXPECT_EQ(GameAnalyticsWrapper::Stats().refused, 2);
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 2u);
}

TEST_F(AnalyticsTest, WithdrawnConsentClearsTheQueueAndStopsTracking) {
  VoskSDK::OnGameStarted("level_1");
  ASSERT_EQ(GameAnalyticsWrapper::Stats().stored, 2);
  // The cast is unchecked: it holds only while the GameAnalytics provider is registered first.
  GameAnalyticsProvider& provider = static_cast<GameAnalyticsProvider&>(*AnalyticsManager::AnalyticsProviders()[0]);
  // Refusing consent empties the queue at once; the two rows stored above are gone before anything
  // else is called.
  EXPECT_FALSE(provider.Initialize(false));  // it was not initialised before
  EXPECT_EQ(GameAnalyticsWrapper::Stats().stored, 0);
  EXPECT_FALSE(VoskSDK::OnGameStarted("level_2"));
  EXPECT_FALSE(VoskSDK::TrackCustomEvent("x", {}, "", {}));
  EXPECT_EQ(GameAnalyticsWrapper::Stats().stored, 0);
  // Both starts raise the local count, although only the first one was ever queued.
  EXPECT_EQ(AnalyticsStorageHelper::GetGameCount(), 2);  // the counters still count
}

// A malformed key is named once where it is read; the provider stays subscribed, so the
// events are still stored (and sent once the keys are mended).
TEST_F(AnalyticsTest, MalformedKeysAreNamedOnceAndEventsAreStillStored) {
  struct Case {
    const char* gameKey;
    const char* secretKey;
    const char* names;
  };
  const std::string good40(40, 'c');
  // In each case one key is malformed and the other well formed, so exactly one error is expected.
  // The first game key has the right length but ends in "Z", which is not a hex digit; the second
  // case has a secret that is too short.
  const Case kCases[] = {
      {"0123456789abcdef0123456789abcdeZ", good40.c_str(), "gaAndroidGameKey"},
      {"0123456789abcdef0123456789abcdef", "short-secret", "gaAndroidSecretKey"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.names);
    // Everything is torn down so that the keys are read anew; the error is logged once per
    // reading.
    AnalyticsManager::Reset();
    GameAnalyticsWrapper::Shutdown(std::chrono::milliseconds(0));
    VoskSettings settings;
    settings.gaAndroidGameKey = c.gameKey;
    settings.gaAndroidSecretKey = c.secretKey;
    engine::LogCapture log;
    GameAnalyticsWrapper::Settings(&settings);
    EXPECT_TRUE(AnalyticsManager::Initialize(settings, true));
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.names), std::string::npos) << errors[0];
    // The error names the setting but must not repeat the key's text, since logs get shared.
    EXPECT_EQ(errors[0].find(c.gameKey), std::string::npos);
    EXPECT_EQ(errors[0].find(c.secretKey), std::string::npos);
    EXPECT_TRUE(VoskSDK::OnGameStarted("level_1"));
    EXPECT_EQ(QueuedIds(), (Strings{"user", "Start:level_1"}));
  }
}

// The collector's paths and signatures take the keys in lower case: given in upper case, they
// are the same keys and deliver.
TEST_F(AnalyticsTest, KeysGivenInUpperCaseDeliver) {
  const std::string gameKey = "0123456789abcdef0123456789abcdef", secretKey = "00112233445566778899aabbccddeeff00112233";
  LoopbackCollector collector(gameKey, secretKey);
  CollectorOptions options;
  options.clock = [this] { return reset_.now; };
  options.endpoint = collector.Endpoint();
  GameAnalyticsWrapper::Options(options);
  VoskSettings settings;
  // Only part of this key is upper case. The collector was built with the lower-case pair, so the
  // delivery below succeeds only if both keys are folded before they go into the path and the
  // signature.
  settings.gaAndroidGameKey = "0123456789ABCDEF0123456789abcdef";
  settings.gaAndroidSecretKey = "00112233445566778899AABBCCDDEEFF00112233";
  engine::LogCapture log;
  GameAnalyticsWrapper::Settings(&settings);
  EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
  ASSERT_TRUE(GameAnalyticsWrapper::TrackDesign("Shop:open"));
  EXPECT_EQ(GameAnalyticsWrapper::Client().DeliverOnce().outcome, CollectorClient::Outcome::Delivered);
  EXPECT_EQ(collector.CountsById().count("Shop:open"), 1u);
  EXPECT_EQ(collector.Problems(), Strings{});
}

TEST_F(AnalyticsTest, SdkLinesUseTheLogFormatAndLevel) {
  engine::LogCapture log;
  VoskLog::Info("GameAnalytics", "hello");
  // Raising the level drops the Info line that follows but lets the Warning through.
  VoskLog::LogLevel(VoskLog::Level::Warning);
  VoskLog::Info("GameAnalytics", "hidden");
  VoskLog::Warning("Tag", "shown");
  // The time is written out, so these lines match only while the clock behind the log stands at
  // noon.
  EXPECT_EQ(log.Texts(), (Strings{"12:00:00.000 - Vosk/GameAnalytics: hello", "12:00:00.000 - Vosk/Tag: shown"}));
}

}  // namespace
