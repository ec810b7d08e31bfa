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
  const Case kCases[] = {
      {"not a database", "this is not an SQLite file, just text that happens to be here"},
      {"a damaged header", std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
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
    user = client.Session().userId;
  }
  engine::Prefs::Open(dir_);
  engine::Prefs::DeleteAll();
  engine::Prefs::Close();
  AnalyticsDatabase db;
  ASSERT_TRUE(db.Open(File()));
  EXPECT_EQ(db.Count(), 2);  // the session's "user" event and the design event
  CollectorOptions options;
  options.seed = 6;
  CollectorClient client(db, options);
  ASSERT_TRUE(client.TrackDesign("Shop:close"));
  EXPECT_EQ(client.Session().userId, user);
}

}  // namespace
