/*
 * Checks a key-value store kept in an SQLite file, including what it does with a file that is
 * damaged, locked or cannot be written. Prefs is one store shared by the process: before Open and
 * after Close it works from memory, and a successful Open switches it to the file in the given
 * folder. Each test therefore gets a folder of its own, and the store is closed after it. Bad
 * files are made by writing bytes or SQL while the store is closed. Where Open returns false,
 * values can still be set and read for the run.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Prefs.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::Prefs;

namespace {

class PrefsTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep parallel runs out of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("herd-prefs-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(dir_);
  }
  void TearDown() override {
    // Closed before the folder goes, and so that no open store leaks into the next test.
    Prefs::Close();
    fs::remove_all(dir_);
  }

  fs::path File() const { return dir_ / "prefs.sqlite3"; }

  // Makes the reads that follow come from the file. A failed assertion ends just this helper, not
  // the test that called it.
  void Reopen() {
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(dir_));
  }

  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Runs SQL on a file directly, outside the store.
  static void Exec(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases it; the handle too is closed before the assertion, which
    // would leave the function early.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
  }

  fs::path dir_;
};

// Sets and restores one environment variable around a scope.
class EnvVar {
 public:
  // A null value removes the variable for the scope. The name pointer is kept, not copied, so it
  // must outlive the object; the tests pass literals.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  // An empty optional means the variable was not set, which differs from set to an empty string.
  std::optional<std::string> old_;
};

}  // namespace

TEST_F(PrefsTest, AbsentKeysReadDefaults) {
  ASSERT_TRUE(Prefs::Open(dir_));
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 0);
  EXPECT_EQ(Prefs::GetFloat("levelIndex"), 0.0f);
  EXPECT_EQ(Prefs::GetString("levelIndex"), "");
  EXPECT_FALSE(Prefs::HasKey("levelIndex"));
  // An empty string is a value, not an absent key.
  Prefs::SetString("name", "");
  EXPECT_TRUE(Prefs::HasKey("name"));
}

TEST_F(PrefsTest, ValuesSurviveAReopen) {
  ASSERT_TRUE(Prefs::Open(dir_));
  EXPECT_TRUE(fs::is_directory(dir_));
  EXPECT_EQ(Prefs::FilePath(), File());
  Prefs::SetInt("levelIndex", 4);
  Prefs::SetInt("min", INT_MIN);
  Prefs::SetInt("max", INT_MAX);
  // Compared for exact equality after the reopen: 0.1f is not exactly 0.1, and -1.17549435e-38f is
  // the negative normal float nearest zero, so a store that rounded could be caught here.
  Prefs::SetFloat("volume", 0.1f);
  Prefs::SetFloat("tiny", -1.17549435e-38f);
  Prefs::SetString("name", "Herd \xC3\xA9t\xC3\xA9 \"quoted\" 'single'");
  // The length is given because the plain constructor would stop at the NUL.
  Prefs::SetString("withNul", std::string("a\0b", 3));
  Prefs::SetInt("levelIndex", 5);  // a later write replaces the earlier one
  Reopen();
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 5);
  EXPECT_EQ(Prefs::GetInt("min"), INT_MIN);
  EXPECT_EQ(Prefs::GetInt("max"), INT_MAX);
  EXPECT_EQ(Prefs::GetFloat("volume"), 0.1f);
  EXPECT_EQ(Prefs::GetFloat("tiny"), -1.17549435e-38f);
  EXPECT_EQ(Prefs::GetString("name"), "Herd \xC3\xA9t\xC3\xA9 \"quoted\" 'single'");
  EXPECT_EQ(Prefs::GetString("withNul"), std::string("a\0b", 3));
}

TEST_F(PrefsTest, KeysAreDataNotSql) {
  ASSERT_TRUE(Prefs::Open(dir_));
  // Pasted into a statement, this key could close the string and delete the table's rows; taken as
  // data it is one more key, and "keep" survives.
  const std::string evil = "x'); DELETE FROM prefs; --";
  Prefs::SetInt("keep", 1);
  Prefs::SetInt(evil, 2);
  Prefs::DeleteKey(evil);
  EXPECT_EQ(Prefs::GetInt("keep"), 1);
  EXPECT_FALSE(Prefs::HasKey(evil));
  // Keys differing only in case or by a NUL are distinct.
  Prefs::SetInt("Clearance", 1);
  // Nine letters, the NUL and x make 11 bytes. The key must not be cut to "Clearance", or its
  // value 2 would replace the 1.
  Prefs::SetInt(std::string("Clearance\0x", 11), 2);
  EXPECT_EQ(Prefs::GetInt("clearance"), 0);
  EXPECT_EQ(Prefs::GetInt("Clearance"), 1);
}

TEST_F(PrefsTest, GetterOfAnotherTypeReadsItsDefault) {
  ASSERT_TRUE(Prefs::Open(dir_));
  Prefs::SetInt("i", 7);
  Prefs::SetFloat("f", 2.5f);
  // Text that looks like a number is not converted: GetInt reads 0, not 5.
  Prefs::SetString("s", "5");
  EXPECT_EQ(Prefs::GetFloat("i"), 0.0f);
  EXPECT_EQ(Prefs::GetString("i"), "");
  EXPECT_EQ(Prefs::GetInt("f"), 0);
  EXPECT_EQ(Prefs::GetString("f"), "");
  EXPECT_EQ(Prefs::GetInt("s"), 0);
  EXPECT_EQ(Prefs::GetFloat("s"), 0.0f);
  // A write of another type replaces the key's type along with its value.
  Prefs::SetFloat("i", 1.5f);
  Reopen();
  EXPECT_EQ(Prefs::GetInt("i"), 0);
  EXPECT_EQ(Prefs::GetFloat("i"), 1.5f);
  EXPECT_TRUE(Prefs::HasKey("s"));
}

TEST_F(PrefsTest, DeleteOneAndDeleteAllAreDurable) {
  ASSERT_TRUE(Prefs::Open(dir_));
  Prefs::SetInt("levelIndex", 3);
  Prefs::SetInt("Clearance", 1);
  Prefs::SetString("other", "x");
  Prefs::DeleteKey("levelIndex");
  Prefs::DeleteKey("never-set");
  Reopen();
  EXPECT_FALSE(Prefs::HasKey("levelIndex"));
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 0);
  EXPECT_EQ(Prefs::GetInt("Clearance"), 1);
  Prefs::DeleteAll();
  Reopen();
  EXPECT_FALSE(Prefs::HasKey("Clearance"));
  EXPECT_FALSE(Prefs::HasKey("other"));
  Prefs::SetInt("after", 1);  // still writable after clearing
  Reopen();
  EXPECT_EQ(Prefs::GetInt("after"), 1);
}

TEST_F(PrefsTest, InMemoryBeforeOpenAndAfterClose) {
  Prefs::Close();
  EXPECT_FALSE(Prefs::IsOpen());
  Prefs::SetInt("scratch", 9);
  EXPECT_EQ(Prefs::GetInt("scratch"), 9);
  ASSERT_TRUE(Prefs::Open(dir_));
  EXPECT_TRUE(Prefs::IsOpen());
  EXPECT_FALSE(Prefs::HasKey("scratch"));  // the file is the store now
  Prefs::SetInt("saved", 1);
  Prefs::Close();
  // Closing leaves the file's values behind: memory does not hold "saved", which returns with the
  // reopen.
  EXPECT_FALSE(Prefs::HasKey("saved"));
  Prefs::SetInt("scratch", 2);
  Reopen();
  EXPECT_EQ(Prefs::GetInt("saved"), 1);
  EXPECT_FALSE(Prefs::HasKey("scratch"));
}

TEST_F(PrefsTest, FileThatIsNotADatabaseIsMovedAside) {
  fs::create_directories(dir_);
  const std::string garbage = "this is not a database, just text that happens to be here\n";
  WriteAll(File(), garbage);
  {
    // The capture is scoped so that the second damaged file below is counted from zero.
    LogCapture log;
    ASSERT_TRUE(Prefs::Open(dir_));
    const auto warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(File().string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("prefs.sqlite3.corrupt-1"), std::string::npos) << warnings[0];
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
  }
  EXPECT_EQ(ReadAll(dir_ / "prefs.sqlite3.corrupt-1"), garbage);
  EXPECT_FALSE(Prefs::HasKey("levelIndex"));
  Prefs::SetInt("levelIndex", 2);
  Reopen();
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 2);

  // A second damaged file takes the next free name and leaves the first one alone.
  Prefs::Close();
  WriteAll(File(), std::string(4096, '\xAB'));
  LogCapture log;
  ASSERT_TRUE(Prefs::Open(dir_));
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
  EXPECT_EQ(ReadAll(dir_ / "prefs.sqlite3.corrupt-1"), garbage);
  EXPECT_EQ(ReadAll(dir_ / "prefs.sqlite3.corrupt-2"), std::string(4096, '\xAB'));
  EXPECT_FALSE(Prefs::HasKey("levelIndex"));
}

TEST_F(PrefsTest, DatabaseWithAnUnreadableTableIsMovedAside) {
  fs::create_directories(dir_);
  // A well-formed database whose prefs table lacks the columns the store uses, so the trouble lies
  // in the table and not in the file format.
  Exec(File(), "CREATE TABLE prefs(something_else INTEGER); INSERT INTO prefs VALUES(1);");
  LogCapture log;
  ASSERT_TRUE(Prefs::Open(dir_));
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
  EXPECT_TRUE(fs::exists(dir_ / "prefs.sqlite3.corrupt-1"));
  Prefs::SetInt("levelIndex", 1);
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 1);
}

TEST_F(PrefsTest, ReadableRowsOfADamagedFileAreCarriedOver) {
  ASSERT_TRUE(Prefs::Open(dir_));
  Prefs::SetInt("levelIndex", 6);
  Prefs::SetString("name", "kept");
  Prefs::Close();
  // Pages of another table, written after ours, are then overwritten with noise.
  Exec(File(),
       "CREATE TABLE bulk(v BLOB);"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
       "INSERT INTO bulk SELECT randomblob(600) FROM n;");
  {
    // The 400 rows of 600 random bytes add at least 240000 bytes, so the last 8 * 4096 = 32768 lie
    // well inside what they added, past the store's own rows.
    const auto size = fs::file_size(File());
    // Opened for both in and out, since out alone would truncate the file.
    std::fstream f(File(), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(size - 8 * 4096));
    const std::string noise(8 * 4096, '\x5A');
    f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  LogCapture log;
  ASSERT_TRUE(Prefs::Open(dir_));
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
  EXPECT_TRUE(fs::exists(dir_ / "prefs.sqlite3.corrupt-1"));
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 6);
  EXPECT_EQ(Prefs::GetString("name"), "kept");
  // A second open shows that the carried rows are in the new file, not just in memory.
  Reopen();
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 6);
}

// A damaged store with a readable row: the first bytes of its last pages overwritten.
void Damage(const fs::path& file) {
  // Overwrites the last 32768 bytes in full. The file must be at least that long: size is
  // unsigned, and a smaller one would wrap around in the subtraction.
  const auto size = fs::file_size(file);
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(size - 8 * 4096));
  const std::string noise(8 * 4096, '\x5A');
  f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
}

TEST_F(PrefsTest, ARepairThatCannotFinishLeavesTheDamagedFileWhole) {
  ASSERT_TRUE(Prefs::Open(dir_));
  Prefs::SetInt("levelIndex", 6);
  Prefs::Close();
  Exec(File(),
       "CREATE TABLE bulk(v BLOB);"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
       "INSERT INTO bulk SELECT randomblob(600) FROM n;");
  Damage(File());
  // Kept to compare byte for byte, first in place and later under the corrupt-1 name.
  const std::string damaged = ReadAll(File());
  // The fresh store cannot be built where it goes: as if the program died while building it.
  fs::create_directories(dir_ / "prefs.sqlite3.repair" / "in-the-way");
  {
    // The repair path is now a folder with something in it, so no file can be created there and a
    // plain remove does not clear it.
    LogCapture log;
    EXPECT_FALSE(Prefs::Open(dir_));
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(Prefs::GetInt("levelIndex"), 6);  // played from the rows that could be read
    EXPECT_EQ(ReadAll(File()), damaged);        // nothing moved, nothing lost
    EXPECT_FALSE(fs::exists(dir_ / "prefs.sqlite3.corrupt-1"));
  }
  // The next start repairs it, over whatever an earlier repair left behind.
  fs::remove_all(dir_ / "prefs.sqlite3.repair");
  // A leftover that is no database must be discarded, not opened or added to.
  WriteAll(dir_ / "prefs.sqlite3.repair", "half a store");
  LogCapture log;
  ASSERT_TRUE(Prefs::Open(dir_));
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 6);
  EXPECT_EQ(ReadAll(dir_ / "prefs.sqlite3.corrupt-1"), damaged);
  EXPECT_FALSE(fs::exists(dir_ / "prefs.sqlite3.repair"));
  Reopen();
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 6);
}

TEST_F(PrefsTest, AStoreThatCannotBeWrittenIsPlayedFromItsValuesWithOneWarning) {
  ASSERT_TRUE(Prefs::Open(dir_));
  Prefs::SetInt("levelIndex", 6);
  Prefs::Close();
  // Read after the close, to show at the end that the run changed no byte of the store.
  const std::string stored = ReadAll(File());
  // Nothing can be created beside the file: its shared-memory file's name is taken by a folder
  // (a read-only folder does the same, but not for root, who writes anywhere).
  fs::create_directories(dir_ / "prefs.sqlite3-shm" / "x");
  LogCapture log;
  EXPECT_FALSE(Prefs::Open(dir_));
  ASSERT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
  EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("progress will not be saved"), std::string::npos);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 6);
  Prefs::SetInt("levelIndex", 7);  // kept for this run, without a further line
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 7);
  EXPECT_EQ(log.Texts(LogLevel::Warning).size() + log.Texts(LogLevel::Error).size(), 1u);
  Prefs::Close();
  EXPECT_EQ(ReadAll(File()), stored);
}

// A store another process is writing in is named as such, not by the message of the rollback
// that follows the failed write test ("no transaction is active").
TEST_F(PrefsTest, AStoreLockedElsewhereSaysSo) {
  ASSERT_TRUE(Prefs::Open(dir_));
  Prefs::SetInt("levelIndex", 6);
  Prefs::Close();
  // A second connection in this process plays the other process.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  // Takes the write lock at once without changing anything, while reading stays possible; that is
  // why the 6 can still be read below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  LogCapture log;
  EXPECT_FALSE(Prefs::Open(dir_));
  const std::vector<std::string> lines = log.Texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("another process holds its lock: database is locked"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("no transaction"), std::string::npos) << lines[0];
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 6);  // played from its stored values
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST_F(PrefsTest, FolderThatCannotBeCreatedFallsBackToMemory) {
  fs::create_directories(dir_);
  WriteAll(dir_ / "file", "x");
  LogCapture log;
  // "file" is a regular file, so no folder can be made beneath it.
  EXPECT_FALSE(Prefs::Open(dir_ / "file" / "sub"));
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  EXPECT_FALSE(Prefs::IsOpen());
  Prefs::SetInt("k", 3);
  EXPECT_EQ(Prefs::GetInt("k"), 3);
}

TEST_F(PrefsTest, DefaultDataDirFollowsTheEnvironment) {
  // Stays set for all four blocks, each of which restores its own variables at its end.
  EnvVar home("HOME", "/home/player");
  {
    EnvVar herd("HERD_DATA_DIR", "/data/herd-here");
    EnvVar xdg("XDG_DATA_HOME", "/xdg");
    // HERD_DATA_DIR is taken as it stands, without a "herd" folder added, and wins over
    // XDG_DATA_HOME.
    EXPECT_EQ(Prefs::DefaultDataDir(), fs::path("/data/herd-here"));
  }
  {
    EnvVar herd("HERD_DATA_DIR", nullptr);
    EnvVar xdg("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(Prefs::DefaultDataDir(), fs::path("/xdg/herd"));
  }
  {
    EnvVar herd("HERD_DATA_DIR", nullptr);
    EnvVar xdg("XDG_DATA_HOME", "relative/ignored");
    // A relative XDG_DATA_HOME is passed over, so HOME decides.
    EXPECT_EQ(Prefs::DefaultDataDir(), fs::path("/home/player/.local/share/herd"));
  }
  {
    EnvVar herd("HERD_DATA_DIR", "");
    EnvVar xdg("XDG_DATA_HOME", nullptr);
    // An empty HERD_DATA_DIR counts as not set.
    EXPECT_EQ(Prefs::DefaultDataDir(), fs::path("/home/player/.local/share/herd"));
  }
}
