/*
 * Keeps typed preferences by key in an SQLite table, either in the data folder's file or in
 * memory. Prefs::Open takes the folder's lock, settles whether the store may write, and reopens
 * the database through Store::Reopen, which drops the cached statements first and prepares them
 * again afterwards. Getters go through ReadValue and keyed changes through Write; both bind the
 * key as parameter 1 and leave the statement reset. Use before any Open starts an in-memory store,
 * and Close returns to one.
 */
#include "engine/Prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/SqliteStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.sqlite3";

// The type tag stored beside each value; a getter answers only for its own kind.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

// `value` has no declared type, so SQLite keeps integers, floats and text as they were bound.
// WITHOUT ROWID stores each row in the key's own index, so a lookup is a single search.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// Owns one prepared statement. It must be finalized before its database closes, and a failed
// Prepare leaves it null, which is what callers test for.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { Reset(); }

  bool Prepare(sqlite3* db, const char* sql) {
    Reset();
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
  }
  void Reset() {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a cached statement and clears its bindings when the call using it returns.
class Use {
 public:
  explicit Use(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Use() {
    // A statement left standing on a row keeps its read transaction open, so the reset must happen
    // on every way out.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

// Copies every row of the prefs table that reads from `from` into `to` (when given). Returns the
// first code that stopped the reading, or SQLITE_OK.
int CopyRows(sqlite3* from, sqlite3* to) {
  sqlite3_stmt* read = nullptr;
  sqlite3_stmt* write = nullptr;
  int rc = sqlite3_prepare_v2(from, "SELECT key, kind, value FROM prefs", -1, &read, nullptr);
  if (rc != SQLITE_OK) return rc;
  if (to) {
    sqlite3_prepare_v2(to, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &write, nullptr);
    // One transaction around all rows saves a commit for each of them.
    sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
  }
  // Without a target the loop still steps through the rows, so a null `to` makes this a check that
  // the table can be read.
  while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
    const int kind = sqlite3_column_int(read, 1);
    // Not a value this store wrote, or no key: nothing to carry over.
    if (!write || sqlite3_column_type(read, 0) == SQLITE_NULL || kind < kInt || kind > kString) continue;
    sqlite3_bind_value(write, 1, sqlite3_column_value(read, 0));
    sqlite3_bind_int(write, 2, kind);
    sqlite3_bind_value(write, 3, sqlite3_column_value(read, 2));
    sqlite3_step(write);
    // No bindings need clearing here: the next row binds all three parameters anew.
    sqlite3_reset(write);
  }
  sqlite3_finalize(read);
  if (to) {
    sqlite3_finalize(write);
    sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr);
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

const SqliteStore::Kind& PrefsStoreKind() {
  static const SqliteStore::Kind kind = [] {
    SqliteStore::Kind s;
    s.name = "prefs";
    s.schema = [](sqlite3* db) { return sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr); };
    s.copy = &CopyRows;
    s.keep = &CopyRows;
    s.memoryNote = "progress will not be saved";
    return s;
  }();
  return kind;
}

struct Store {
  // Declared before the statements, so it is destroyed after them.
  SqliteStore file;
  Statement get, set, has, remove, removeAll;
  bool writeFailureLogged = false;
  bool started = false;

  ~Store() { Finalize(); }

  void Finalize() {
    get.Reset();
    set.Reset();
    has.Reset();
    remove.Reset();
    removeAll.Reset();
    // Each opening may report one write failure of its own.
    writeFailureLogged = false;
  }

  bool PrepareStatements() {
    sqlite3* db = file.Db();
    // Stops at the first failure, leaving the statements after it null.
    return get.Prepare(db, "SELECT kind, value FROM prefs WHERE key = ?1") &&
           set.Prepare(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)") &&
           has.Prepare(db, "SELECT 1 FROM prefs WHERE key = ?1") &&
           remove.Prepare(db, "DELETE FROM prefs WHERE key = ?1") &&
           removeAll.Prepare(db, "DELETE FROM prefs");
  }

  // Every (re)opening of the database goes through here, so statements never outlive it.
  template <typename OpenIt>
  Result<void> Reopen(OpenIt&& open) {
    // Must come before `open`, which replaces the database these statements belong to.
    Finalize();
    Result<void> opened = open();
    // Set whatever the outcome, so that Db() does not swap a store opened here for a fresh
    // in-memory one.
    started = true;
    if (!file.Db() || !PrepareStatements()) Log::Error("prefs: cannot start the in-memory store");
    return opened;
  }

  void OpenMemory() {
    (void)Reopen([&]() -> Result<void> {
      file.OpenMemory(PrefsStoreKind());
      return {};
    });
  }

  sqlite3* Db() {
    if (!started) OpenMemory();
    return file.Db();
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

// The advisory lock that makes one process the owner of a data folder, held while it is open.
struct FolderLock {
  int fd = -1;
  fs::path dir;
  // True while no folder is held as well, which is why OwnsDataFolder also looks at `dir`.
  bool owner = true;

  void Release() {
    if (fd >= 0) close(fd);  // closing the descriptor drops the lock
    fd = -1;
    dir.clear();
    owner = true;
  }
  // True when this process owns `folder`. A folder without locks (or without a lock file that
  // can be made) is owned: there the platform decides, or the store finds the fault itself.
  bool Take(const fs::path& folder) {
    // Needed even for the same folder: flock locks belong to the open descriptor, so a second one
    // in this process would be refused by the first.
    Release();
    dir = folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // O_CLOEXEC keeps a program started from this one from inheriting the descriptor and holding
    // the lock on.
    fd = open((folder / "herd.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return owner = true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return owner = true;
    // Only EWOULDBLOCK means that another holder has the lock; other errors count as owned.
    owner = errno != EWOULDBLOCK;
    return owner;
  }
};

FolderLock& TheLock() {
  static FolderLock lock;
  return lock;
}

void BindKey(sqlite3_stmt* stmt, std::string_view key) {
  // The length is passed because a string_view need not be terminated, and SQLITE_TRANSIENT makes
  // SQLite take its own copy.
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

void LogWriteFailure(Store& store, std::string_view key) {
  // One report per opening, so a full disk does not add a line for each value set.
  if (store.writeFailureLogged) return;
  store.writeFailureLogged = true;
  const std::string where =
      store.file.InMemory() ? std::string("the in-memory store") : "'" + store.file.File().string() + "'";
  Log::Error("prefs: cannot write '" + std::string(key) + "' to " + where + ": " + sqlite3_errmsg(store.file.Db()));
}

// Runs one write statement whose key is bound first; `bind` binds the rest.
template <typename Bind>
void Write(Statement Store::*which, std::string_view key, Bind&& bind) {
  Store& store = TheStore();
  // Db() goes first: on first use it prepares the statements, so `which` is looked up only
  // afterwards.
  if (!store.Db()) return;
  sqlite3_stmt* stmt = (store.*which).get();
  if (!stmt) return;
  Use use(stmt);
  BindKey(stmt, key);
  bind(stmt);
  if (sqlite3_step(stmt) != SQLITE_DONE)
    LogWriteFailure(store, key);
  else
    store.file.Committed();
}

// Looks `key` up; `read` turns the row into a value when the row holds `kind`.
template <typename T, typename Read>
T ReadValue(std::string_view key, int kind, T fallback, Read&& read) {
  Store& store = TheStore();
  if (!store.Db() || !store.get.get()) return fallback;
  sqlite3_stmt* stmt = store.get.get();
  Use use(stmt);
  BindKey(stmt, key);
  if (sqlite3_step(stmt) != SQLITE_ROW) return fallback;
  // A value of another kind reads as absent: after SetInt of 3, GetFloat on that key gives 0.
  if (sqlite3_column_int(stmt, 0) != kind) return fallback;
  // The result is built before `use` resets the statement, which would invalidate the column's
  // text.
  return read(stmt);
}

std::optional<fs::path> HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
  return std::nullopt;
}

}  // namespace

bool Prefs::Open(const fs::path& dataDir, Access access) {
  Store& store = TheStore();
  FolderLock& lock = TheLock();
  // Take runs for read-only opens too, recording the folder; only a caller that asked to write is
  // downgraded and warned.
  if (!lock.Take(dataDir) && access == Access::ReadWrite) {
    access = Access::ReadOnly;
    Log::Warning("prefs: another Herd process is using the data folder '" + dataDir.string() +
                 "'; this one plays with its preferences read-only and keeps analytics in memory until quit");
  }
  // A read-only open does not count as owning the folder, even when it got the lock.
  lock.owner = lock.owner && access == Access::ReadWrite;
  const auto mode = access == Access::ReadOnly ? SqliteStore::Access::ReadOnly : SqliteStore::Access::ReadWrite;
  return store.Reopen([&] { return store.file.Open(dataDir / kFileName, PrefsStoreKind(), mode); }).Ok();
}

void Prefs::Close() {
  // The store leaves the file before the lock goes, so the next owner does not start while this
  // process still uses it.
  TheStore().OpenMemory();
  TheLock().Release();
}

fs::path Prefs::DataFolder() { return TheLock().dir; }

bool Prefs::OwnsDataFolder() { return !TheLock().dir.empty() && TheLock().owner; }

bool Prefs::IsOpen() { return !TheStore().file.InMemory(); }

fs::path Prefs::FilePath() { return TheStore().file.File(); }

// The first usable setting wins and empty variables count as unset. HERD_DATA_DIR is taken as it
// is, the others get "herd" below them, and without a home the path is relative to the working
// directory.
fs::path Prefs::DefaultDataDir() {
  if (const char* dir = std::getenv("HERD_DATA_DIR"); dir && *dir) return fs::path(dir);
  // XDG asks for relative values to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "herd";
  if (auto home = HomeDir()) return *home / ".local" / "share" / "herd";
  return fs::path(".local") / "share" / "herd";
}

int Prefs::GetInt(std::string_view key) {
  // Columns count from 0, so 1 is `value`, while bound parameters count from 1. A missing key and
  // a stored 0 look alike here; HasKey tells them apart.
  return ReadValue(key, kInt, 0, [](sqlite3_stmt* s) { return sqlite3_column_int(s, 1); });
}

void Prefs::SetInt(std::string_view key, int value) {
  Write(&Store::set, key, [&](sqlite3_stmt* s) {
    sqlite3_bind_int(s, 2, kInt);
    sqlite3_bind_int(s, 3, value);
  });
}

float Prefs::GetFloat(std::string_view key) {
  return ReadValue(key, kFloat, 0.0f, [](sqlite3_stmt* s) { return static_cast<float>(sqlite3_column_double(s, 1)); });
}

void Prefs::SetFloat(std::string_view key, float value) {
  Write(&Store::set, key, [&](sqlite3_stmt* s) {
    sqlite3_bind_int(s, 2, kFloat);
    // Every float fits a double exactly, so it reads back unchanged, except NaN, which SQLite
    // stores as NULL and which reads as 0.
    sqlite3_bind_double(s, 3, static_cast<double>(value));
  });
}

std::string Prefs::GetString(std::string_view key) {
  return ReadValue(key, kString, std::string(), [](sqlite3_stmt* s) {
    // The text is fetched before its byte count, as SQLite may convert it first. NULL, which
    // SetString stores for a view without data, reads as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, 1))) : std::string();
  });
}

void Prefs::SetString(std::string_view key, std::string_view value) {
  Write(&Store::set, key, [&](sqlite3_stmt* s) {
    sqlite3_bind_int(s, 2, kString);
    sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

bool Prefs::HasKey(std::string_view key) {
  Store& store = TheStore();
  if (!store.Db() || !store.has.get()) return false;
  sqlite3_stmt* stmt = store.has.get();
  Use use(stmt);
  BindKey(stmt, key);
  // Any kind counts, so this can be true where a getter of another kind gives its fallback.
  return sqlite3_step(stmt) == SQLITE_ROW;
}

void Prefs::DeleteKey(std::string_view key) {
  // Deleting a key that is not there also ends in SQLITE_DONE and counts as a success.
  Write(&Store::remove, key, [](sqlite3_stmt*) {});
}

void Prefs::DeleteAll() {
  Store& store = TheStore();
  if (!store.Db() || !store.removeAll.get()) return;
  // Write cannot serve here, since it binds a key and this statement has no parameters.
  sqlite3_stmt* stmt = store.removeAll.get();
  Use use(stmt);
  if (sqlite3_step(stmt) != SQLITE_DONE)
    LogWriteFailure(store, "*");
  else
    store.file.Committed();
}

}  // namespace engine
