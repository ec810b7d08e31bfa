/*
 * Checks that the SQLite file behind the analytics queue survives damage, reopening and bad stored
 * values. The fixture gives a test an empty temporary directory and removes it at the end. One
 * test plants broken files and expects Open to carry on with a fresh one, another lets a second
 * client pick up what a first one left, and the last feeds damaged counters through the readers
 * and through Append. Warnings are counted with a LogCapture created just before the calls it
 * watches.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "analytics/AnalyticsDatabase.h"
#include "analytics/CollectorClient.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

namespace fs = std::filesystem;

namespace {

class AnalyticsDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs that share the temp directory out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("herd-analytics-db-" + std::to_string(getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path File() const { return dir_ / AnalyticsDatabase::kFileName; }

  fs::path dir_;
};

TEST_F(AnalyticsDatabaseTest, AnUnreadableFileIsMovedAsideAndAFreshOneUsed) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The explicit length of 16 keeps the header's closing zero byte; with 4080 bytes of filler the
  // file is 4096 long, a correct signature followed by damage.
  const Case kCases[] = {
      {"not a database", "this is not an SQLite file, just text that happens to be here"},
      {"a damaged header", std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starting from an empty directory makes the moved file "corrupt-1" in both cases.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(File(), std::ios::binary) << c.bytes;
    engine::LogCapture log;
    AnalyticsDatabase db;
    EXPECT_TRUE(db.Open(File()));
    EXPECT_EQ(db.File(), File());
    const auto warnings = log.Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("analytics.sqlite3.corrupt-1"), std::string::npos) << warnings[0];
    EXPECT_TRUE(fs::exists(dir_ / "analytics.sqlite3.corrupt-1"));
    ASSERT_TRUE(db.Append(1.0, "uuid-1", "{\"category\":\"design\"}"));
    EXPECT_EQ(db.Count(), 1);
  }
}

TEST_F(AnalyticsDatabaseTest, QueueAndIdentitySurviveAReopenAndClearingThePreferences) {
  std::string user;
  {
    AnalyticsDatabase db;
    ASSERT_TRUE(db.Open(File()));
    CollectorOptions options;
    options.seed = 5;
    CollectorClient client(db, options);
    ASSERT_TRUE(client.TrackDesign("Shop:open"));
    // Copied out, because the client and then the database close at the end of this block, before
    // the file is opened again.
    user = client.Session().userId;
  }
  engine::Prefs::Open(dir_);
  engine::Prefs::DeleteAll();
  engine::Prefs::Close();
  AnalyticsDatabase db;
  ASSERT_TRUE(db.Open(File()));
  EXPECT_EQ(db.Count(), 2);  // the session's "user" event and the design event
  CollectorOptions options;
  // Another seed, so that an equal user id can come only from the file.
  options.seed = 6;
  CollectorClient client(db, options);
  ASSERT_TRUE(client.TrackDesign("Shop:close"));
  EXPECT_EQ(client.Session().userId, user);
}

// A damaged state value is one warning and the default, never an exception: counters are read
// and raised while an event is stored, from a tap handler.
TEST_F(AnalyticsDatabaseTest, DamagedStateValuesReadAsTheirDefaultWithOneWarning) {
  struct Case {
    const char* stored;
    int64_t read;
    bool warned;
  };
  const Case kCases[] = {{"x", 0, true}, {"12abc", 0, true}, {"", 0, true}, {"99999999999999999999", 0, true},
                         {"41", 41, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored);
    AnalyticsDatabase db;
    ASSERT_TRUE(db.Open(""));
    ASSERT_TRUE(db.State("dropped", c.stored));
    engine::LogCapture log;
    EXPECT_EQ(db.Counter("dropped"), c.read);
    const auto warnings = log.Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(warnings[0], "analytics: the stored 'dropped' is '" + std::string(c.stored) + "', not a number; read as 0");
    }
  }
  // A drop at the cap counts on from a damaged value instead of failing the event.
  AnalyticsDatabase db;
  ASSERT_TRUE(db.Open(""));
  db.Cap(1);
  ASSERT_TRUE(db.Append(1, "a", "{}"));
  ASSERT_TRUE(db.State("dropped", "x"));
  // The cap of 1 pushes out row "a", so Append reports 1. The counter reads "x" as 0 and is raised
  // to 1.
  const auto dropped = db.Append(2, "b", "{}");
  ASSERT_TRUE(dropped) << dropped.Error();
  EXPECT_EQ(*dropped, 1);
  EXPECT_EQ(db.Counter("dropped"), 1);

  EXPECT_EQ(AnalyticsDatabase::StateNumber("session_start", std::optional<std::string>("1.5e9"), 0.0), 1.5e9);
  engine::LogCapture log;
  EXPECT_EQ(AnalyticsDatabase::StateNumber("session_start", std::optional<std::string>("soon"), 7.0), 7.0);
  // An absent value gives the default silently, which leaves "soon" as the one warning.
  EXPECT_EQ(AnalyticsDatabase::StateNumber("session_start", std::optional<std::string>(), 7.0), 7.0);
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 1u);
}

}  // namespace
