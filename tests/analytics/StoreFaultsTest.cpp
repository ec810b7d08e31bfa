#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/AnalyticsDatabase.h"
#include "analytics/CollectorClient.h"
#include "analytics/GameAnalyticsWrapper.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "analytics/AnalyticsFixture.h"
#include "support/LoopbackCollector.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using Outcome = CollectorClient::Outcome;

namespace {

const std::string kGameKey = "0123456789abcdef0123456789abcdef";
const std::string kSecretKey = "00112233445566778899aabbccddeeff00112233";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// While it lives, no file of this process may grow past `bytes`: a full disk without root.
/// Writes past it fail with EFBIG (the signal that would kill the process is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_{};
};

/// Another connection holding the write lock of `file` while it lives.
class WriteLockHolder {
 public:
  explicit WriteLockHolder(const fs::path& file) {
    sqlite3_open(file.c_str(), &db_);
    sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  }
  ~WriteLockHolder() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

// Each store, seen the same way by the table below.
struct StoreUnderTest {
  const char* name;
  const char* fileName;
  /// Leaves a sound store in `dir` with one value ("6").
  std::function<void(const fs::path& dir)> seed;
  /// Opens the store of `dir` for the check; true when it runs on its file.
  std::function<bool(const fs::path& dir)> open;
  /// The seeded value as the open store reads it, if it does.
  std::function<std::optional<std::string>()> value;
  std::function<void()> close;
};

std::unique_ptr<AnalyticsDatabase>& Queue() {
  static std::unique_ptr<AnalyticsDatabase> db;
  return db;
}

const StoreUnderTest kStores[] = {
    {"prefs", "prefs.sqlite3",
     [](const fs::path& dir) {
       engine::Prefs::Open(dir);
       engine::Prefs::SetInt("levelIndex", 6);
       engine::Prefs::Close();
     },
     [](const fs::path& dir) {
       engine::Prefs::Open(dir);
       return engine::Prefs::IsOpen();
     },
     []() -> std::optional<std::string> {
       if (!engine::Prefs::HasKey("levelIndex")) return std::nullopt;
       return std::to_string(engine::Prefs::GetInt("levelIndex"));
     },
     [] { engine::Prefs::Close(); }},
    {"analytics", AnalyticsDatabase::kFileName,
     [](const fs::path& dir) {
       AnalyticsDatabase db;
       ASSERT_TRUE(db.Open(dir / AnalyticsDatabase::kFileName));
       ASSERT_TRUE(db.State("user_id", "6"));
       for (int i = 0; i < 3; ++i) ASSERT_TRUE(db.Append(1.0 + i, "uuid-" + std::to_string(i), "{\"category\":\"design\"}"));
     },
     [](const fs::path& dir) {
       Queue() = std::make_unique<AnalyticsDatabase>();
       (void)Queue()->Open(dir / AnalyticsDatabase::kFileName);
       return !Queue()->InMemory();
     },
     [] { return Queue()->State("user_id"); },
     [] { Queue().reset(); }},
};

class StoreFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("herd-store-faults-" + std::to_string(getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override {
    engine::Prefs::Close();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// Only damage moves a file aside. Any other fault leaves the file exactly as it was and runs the
// store in memory for the session with one warning, keeping what it can read (the preferences'
// values, the queue's user id: its rows stay in the file for a run that can send and delete them).
TEST_F(StoreFaultsTest, OnlyDamageMovesAFileAsideAndOtherFaultsKeepItAndRunInMemory) {
  struct Case {
    const char* name;
    bool seeded;
    /// Makes the fault; what it returns lives while the store is opened and checked.
    std::function<std::shared_ptr<void>(const fs::path& file)> fault;
    bool movedAside, onFile;
    int warnings;
    bool keepsValue;
  };
  const Case kCases[] = {
      {"damaged", true,
       [](const fs::path& file) {
         std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
         f << "this is not an SQLite file, only text where its header was";
         return nullptr;
       },
       true, true, 1, false},
      {"locked by another connection", true,
       [](const fs::path& file) { return std::make_shared<WriteLockHolder>(file); }, false, false, 1, true},
      // A read-only folder does the same, but not for root, who writes anywhere.
      {"cannot be written", true,
       [](const fs::path& file) {
         fs::create_directories(fs::path(file.string() + "-shm") / "x");
         return nullptr;
       },
       false, false, 1, true},
      {"on a full disk", true, [](const fs::path&) { return std::make_shared<FileSizeLimit>(1); }, false, false, 1, true},
      {"missing", false, [](const fs::path&) { return nullptr; }, false, true, 0, false},
  };
  for (const StoreUnderTest& store : kStores) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(store.name) + ", " + c.name);
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      const fs::path file = dir_ / store.fileName;
      if (c.seeded) store.seed(dir_);
      const std::string before = ReadAll(file);
      {
        LogCapture log;
        auto fault = c.fault(file);
        EXPECT_EQ(store.open(dir_), c.onFile);
        EXPECT_EQ(log.Texts(LogLevel::Warning).size(), static_cast<size_t>(c.warnings));
        EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
        EXPECT_EQ(store.value(), c.keepsValue ? std::optional<std::string>("6") : std::nullopt);
      }
      EXPECT_EQ(fs::exists(file.string() + ".corrupt-1"), c.movedAside);
      store.close();
      if (c.seeded && !c.movedAside) {
        EXPECT_EQ(ReadAll(file), before) << "the file was changed";
      }
    }
  }
}

// Writes that fail during a run (the file turned read-only, the disk full): one warning per run
// of failures, the events kept in memory and delivered, and a delivered batch never sent again.
TEST_F(StoreFaultsTest, FailedWritesKeepEventsInMemoryAndNeverResendADeliveredBatch) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<void>(AnalyticsDatabase&)> fault;
    /// Whether the delete after the 200 fails too (a full database still frees pages).
    bool deleteFails;
  };
  const Case kCases[] = {
      {"query_only", [](AnalyticsDatabase& db) {
         EXPECT_TRUE(db.Pragma("query_only = 1"));
         return std::shared_ptr<void>(nullptr, [&db](void*) { EXPECT_TRUE(db.Pragma("query_only = 0")); });
       }, true},
      {"max_page_count", [](AnalyticsDatabase& db) {
         // Clamped to the pages the file has: it cannot grow.
         EXPECT_TRUE(db.Pragma("max_page_count = 1"));
         return std::shared_ptr<void>(nullptr, [&db](void*) { EXPECT_TRUE(db.Pragma("max_page_count = 1000000")); });
       }, false},
      {"full disk", [](AnalyticsDatabase&) { return std::make_shared<FileSizeLimit>(1); }, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    LoopbackCollector collector(kGameKey, kSecretKey);
    collector.SetServerTime(1700000000.0);
    AnalyticsDatabase db;
    ASSERT_TRUE(db.Open(dir_ / AnalyticsDatabase::kFileName));
    CollectorOptions options;
    options.endpoint = collector.Endpoint();
    options.clock = [] { return 1700000000.0; };
    options.totalTimeout = options.connectTimeout = std::chrono::milliseconds(2000);
    CollectorClient client(db, options);
    client.Keys({kGameKey, kSecretKey});
    ASSERT_TRUE(client.TrackDesign("Before:0"));
    LogCapture log;
    {
      auto fault = c.fault(db);
      // Enough events to fill the last free page of the file.
      for (int i = 0; i < 60; ++i) ASSERT_TRUE(client.TrackDesign("During:" + std::to_string(i)));
      EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
      EXPECT_EQ(db.Count(), 62);  // the "user" event, the first one, and all 60

      Outcome first = client.DeliverOnce().outcome;
      if (c.deleteFails) {
        EXPECT_EQ(first, Outcome::Retry);
        const int posts = collector.EventPosts();
        // Held: no batch goes while the delivered one cannot be deleted.
        EXPECT_EQ(client.DeliverOnce().outcome, Outcome::Retry);
        EXPECT_EQ(collector.EventPosts(), posts);
        EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 2u);  // and one line says why
        // Events kept in memory are not held back: the session loses nothing before it quits.
        ASSERT_TRUE(client.TrackDesign("Held:0"));
        EXPECT_EQ(client.DeliverOnce().outcome, Outcome::Delivered);
        EXPECT_EQ(collector.CountsById().count("Held:0"), 1u);
      } else {
        EXPECT_EQ(first, Outcome::Delivered);
      }
    }
    // The fault lifted: the held delete goes through and nothing is left or sent twice.
    for (int i = 0; i < 5 && db.Count() > 0; ++i) client.DeliverOnce();
    EXPECT_EQ(db.Count(), 0);
    EXPECT_EQ(client.DeliverOnce().outcome, Outcome::Idle);
    const auto counts = collector.CountsById();
    EXPECT_EQ(counts.size(), c.deleteFails ? 63u : 62u);
    for (const auto& [id, n] : counts) EXPECT_EQ(n, 1) << id;
    EXPECT_EQ(collector.Problems(), std::vector<std::string>{});
  }
}

// A second process on the folder: the preferences read as stored and are not written, the queue
// lives in memory with the same user, and the owner's live session is left alone.
TEST_F(StoreFaultsTest, ASecondProcessOnAFolderReadsItAndWritesNothing) {
  {
    engine::Prefs::Open(dir_);
    engine::Prefs::SetInt("levelIndex", 6);
    AnalyticsDatabase db;
    ASSERT_TRUE(db.Open(dir_ / AnalyticsDatabase::kFileName));
    CollectorOptions options;
    options.clock = [] { return 1700000000.0; };
    CollectorClient client(db, options);
    ASSERT_TRUE(client.TrackDesign("Owner:0"));  // its session stays open: it is still playing
    engine::Prefs::Close();
  }
  const std::string prefs = ReadAll(dir_ / "prefs.sqlite3");
  std::string user;
  {
    AnalyticsDatabase db;
    ASSERT_TRUE(db.Open(dir_ / AnalyticsDatabase::kFileName));
    user = db.State("user_id").value_or("");
  }
  const std::string queue = ReadAll(dir_ / AnalyticsDatabase::kFileName);
  // The owner: a lock on the folder's lock file, as its own Prefs::Open takes it.
  const int owner = open((dir_ / "herd.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(flock(owner, LOCK_EX | LOCK_NB), 0);
  {
    AnalyticsReset reset;
    LogCapture log;
    EXPECT_FALSE(engine::Prefs::Open(dir_));
    EXPECT_FALSE(engine::Prefs::OwnsDataFolder());
    EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 6);
    engine::Prefs::SetInt("levelIndex", 7);
    ASSERT_TRUE(GameAnalyticsWrapper::TrackDesign("Second:0"));
    EXPECT_TRUE(GameAnalyticsWrapper::Database().InMemory());
    EXPECT_EQ(GameAnalyticsWrapper::Client().Session().userId, user);
    EXPECT_EQ(AnalyticsReset::QueuedIds(), (std::vector<std::string>{"user", "Second:0"}));
    GameAnalyticsWrapper::Shutdown(std::chrono::milliseconds(0));
    engine::Prefs::Close();
    EXPECT_EQ(log.Texts(LogLevel::Warning).size() + log.Texts(LogLevel::Error).size(), 1u);
  }
  close(owner);
  EXPECT_EQ(ReadAll(dir_ / "prefs.sqlite3"), prefs);
  EXPECT_EQ(ReadAll(dir_ / AnalyticsDatabase::kFileName), queue);
  // With the owner gone, the folder is this process's again.
  EXPECT_TRUE(engine::Prefs::Open(dir_));
  EXPECT_TRUE(engine::Prefs::OwnsDataFolder());
}

// A browser build syncs its storage after each commit: both stores call the hook for every
// commit to their file, and never for memory.
TEST_F(StoreFaultsTest, EveryCommitToAFileCallsTheAfterCommitHook) {
  std::vector<std::string> commits;
  engine::SqliteStore::AfterCommit([&](const fs::path& file) { commits.push_back(file.filename().string()); });
  engine::Prefs::SetInt("inMemory", 1);
  AnalyticsDatabase memory;
  ASSERT_TRUE(memory.Append(1.0, "uuid-0", "{}"));
  EXPECT_TRUE(commits.empty());
  engine::Prefs::Open(dir_);
  engine::Prefs::SetInt("levelIndex", 2);
  engine::Prefs::DeleteKey("levelIndex");
  AnalyticsDatabase db;
  ASSERT_TRUE(db.Open(dir_ / AnalyticsDatabase::kFileName));
  ASSERT_TRUE(db.Append(1.0, "uuid-1", "{}"));
  ASSERT_TRUE(db.Delete({1}, 1));
  engine::SqliteStore::AfterCommit({});
  EXPECT_EQ(commits, (std::vector<std::string>{"prefs.sqlite3", "prefs.sqlite3", "analytics.sqlite3", "analytics.sqlite3"}));
}

}  // namespace
