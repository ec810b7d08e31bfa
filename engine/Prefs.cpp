#include "engine/Prefs.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.sqlite3";

// The type tag stored beside each value; a getter answers only for its own kind.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// A row read back while checking a file, kept so that a damaged file's readable rows survive.
struct Row {
  std::string key;
  int kind = kInt;
  sqlite3_int64 intValue = 0;
  double floatValue = 0.0;
  std::string text;
};

enum class OpenResult { Ok, Damaged, Failed };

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
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

struct Store {
  sqlite3* db = nullptr;
  fs::path file;  // empty while in memory
  Statement get, set, has, remove, removeAll;
  bool writeFailureLogged = false;

  ~Store() { CloseDb(); }

  void CloseDb() {
    get.Reset();
    set.Reset();
    has.Reset();
    remove.Reset();
    removeAll.Reset();
    if (db) sqlite3_close(db);
    db = nullptr;
    file.clear();
    writeFailureLogged = false;
  }

  bool PrepareStatements() {
    return get.Prepare(db, "SELECT kind, value FROM prefs WHERE key = ?1") &&
           set.Prepare(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)") &&
           has.Prepare(db, "SELECT 1 FROM prefs WHERE key = ?1") &&
           remove.Prepare(db, "DELETE FROM prefs WHERE key = ?1") &&
           removeAll.Prepare(db, "DELETE FROM prefs");
  }

  void OpenMemory() {
    CloseDb();
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK || !PrepareStatements()) {
      Log::Error("prefs: cannot start the in-memory store");
    }
  }

  sqlite3* Db() {
    if (!db) OpenMemory();
    return db;
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

bool IsDamageCode(int rc) {
  const int primary = rc & 0xFF;
  // SQLITE_ERROR here means the table exists with another shape: it cannot be read as ours.
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
         primary == SQLITE_FORMAT || primary == SQLITE_MISMATCH;
}

// Reads every row of the prefs table into `rows`. Returns the first failing code, or SQLITE_OK.
int ReadRows(sqlite3* db, std::vector<Row>& rows) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    Row row;
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (!key) continue;
    row.key.assign(key, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    row.kind = sqlite3_column_int(stmt, 1);
    if (row.kind == kInt) {
      row.intValue = sqlite3_column_int64(stmt, 2);
    } else if (row.kind == kFloat) {
      row.floatValue = sqlite3_column_double(stmt, 2);
    } else if (row.kind == kString) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
      if (text) row.text.assign(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
    } else {
      continue;  // not a value this store wrote: nothing to carry over
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Opens `file` into `store`, checking that the database and its table read back whole.
OpenResult OpenFile(Store& store, const fs::path& file, std::vector<Row>& readable, std::string& why) {
  store.CloseDb();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return OpenResult::Failed;
  }
  store.db = db;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);

  auto fail = [&](int code) {
    why = sqlite3_errmsg(db);
    if (why.empty()) why = sqlite3_errstr(code);
    const int primary = code & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) why = "another process holds its lock: " + why;
    return IsDamageCode(code) ? OpenResult::Damaged : OpenResult::Failed;
  };

  // quick_check reads every page: a file that merely starts well is not taken as sound. A
  // damaged file is still read as far as it goes, so that its readable rows can be kept.
  bool sound = true;
  {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (!text || std::string_view(text) != "ok") sound = false;
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
      if (!IsDamageCode(rc)) return fail(rc);
      sound = false;
      why = sqlite3_errstr(rc);
    } else if (!sound) {
      why = "the database failed its integrity check";
    }
  }

  rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    const int primary = rc & 0xFF;
    if (primary == SQLITE_READONLY || primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return fail(rc);
    if (sound) why = sqlite3_errmsg(db);
    return OpenResult::Damaged;
  }
  rc = ReadRows(db, readable);
  if (rc != SQLITE_OK) {
    if (!IsDamageCode(rc)) return fail(rc);
    if (sound) why = sqlite3_errmsg(db);
    return OpenResult::Damaged;
  }
  if (!sound) return OpenResult::Damaged;

  // WAL keeps each commit atomic and cheap; NORMAL sync survives a crash of the program.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  // Reading is not enough: a store that cannot take a write (its folder read-only) is not
  // opened as the file store, so that it is played from memory with one warning instead.
  rc = sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // Worded first: the rollback's own message ("no transaction is active") would replace it.
    const OpenResult failed = fail(rc);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return failed;
  }
  if (!store.PrepareStatements()) {
    why = sqlite3_errmsg(db);
    return OpenResult::Failed;
  }
  store.file = file;
  return OpenResult::Ok;
}

fs::path AsideName(const fs::path& file) {
  for (int n = 1;; ++n) {
    fs::path candidate = file;
    candidate += ".corrupt-" + std::to_string(n);
    std::error_code ec;
    if (!fs::exists(candidate, ec) || ec) return candidate;  // on error the rename reports it
  }
}

// Keeps the damaged file under `aside` while it stays in place (a second name, or a copy), so
// that nothing is lost before the fresh store replaces it.
bool KeepAside(const fs::path& file, fs::path& aside, std::string& why) {
  aside = AsideName(file);
  std::error_code ec;
  fs::create_hard_link(file, aside, ec);
  if (ec) fs::copy_file(file, aside, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  // A journal belongs to the file it was written for: it goes along, never onto the fresh store.
  for (const char* suffix : {"-wal", "-journal"}) {
    fs::path from = file, to = aside;
    from += suffix;
    to += suffix;
    if (fs::exists(from, ec)) fs::rename(from, to, ec);
  }
  fs::path shm = file;
  shm += "-shm";
  fs::remove(shm, ec);
  return true;
}

// Writes `rows` into `db`'s prefs table in one transaction. False when any write fails.
bool CarryOver(sqlite3* db, const std::vector<Row>& rows) {
  if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  if (rows.empty()) return true;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &stmt, nullptr) != SQLITE_OK)
    return false;
  bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  for (const Row& row : rows) {
    if (!ok) break;
    Use use(stmt);
    sqlite3_bind_text(stmt, 1, row.key.data(), static_cast<int>(row.key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, row.kind);
    if (row.kind == kInt) sqlite3_bind_int64(stmt, 3, row.intValue);
    if (row.kind == kFloat) sqlite3_bind_double(stmt, 3, row.floatValue);
    if (row.kind == kString)
      sqlite3_bind_text(stmt, 3, row.text.data(), static_cast<int>(row.text.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(stmt) == SQLITE_DONE;
  }
  sqlite3_finalize(stmt);
  return ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void RemoveWithJournals(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    fs::path p = file;
    p += suffix;
    fs::remove(p, ec);
  }
}

// Builds a complete store of `rows` in `fresh`, closed and durable (rollback journal, full sync)
// before it is used to replace anything.
bool BuildFreshStore(const fs::path& fresh, const std::vector<Row>& rows, std::string& why) {
  RemoveWithJournals(fresh);  // left over from a repair cut short
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(fresh.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) == SQLITE_OK && CarryOver(db, rows);
  if (!ok) why = db ? sqlite3_errmsg(db) : "out of memory";
  if (sqlite3_close(db) != SQLITE_OK) ok = false;
  if (!ok) RemoveWithJournals(fresh);
  return ok;
}

// Reads the rows of a store that cannot be opened for writing (its folder is read-only, say),
// without locks or a shared-memory file, which could not be created beside it.
bool ReadOnlyRows(const fs::path& file, std::vector<Row>& rows) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  sqlite3* db = nullptr;
  const std::string uri = "file:" + file.string() + "?immutable=1";
  bool ok = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            ReadRows(db, rows) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

void BindKey(sqlite3_stmt* stmt, std::string_view key) {
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

void LogWriteFailure(Store& store, std::string_view key) {
  if (store.writeFailureLogged) return;
  store.writeFailureLogged = true;
  const std::string where = store.file.empty() ? std::string("the in-memory store") : "'" + store.file.string() + "'";
  Log::Error("prefs: cannot write '" + std::string(key) + "' to " + where + ": " + sqlite3_errmsg(store.db));
}

// Runs one write statement whose key is bound first; `bind` binds the rest.
template <typename Bind>
void Write(Statement Store::*which, std::string_view key, Bind&& bind) {
  Store& store = TheStore();
  if (!store.Db()) return;
  sqlite3_stmt* stmt = (store.*which).get();
  if (!stmt) return;
  Use use(stmt);
  BindKey(stmt, key);
  bind(stmt);
  if (sqlite3_step(stmt) != SQLITE_DONE) LogWriteFailure(store, key);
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
  if (sqlite3_column_int(stmt, 0) != kind) return fallback;
  return read(stmt);
}

std::optional<fs::path> HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
  return std::nullopt;
}

}  // namespace

bool Prefs::Open(const fs::path& dataDir) {
  Store& store = TheStore();
  store.CloseDb();

  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) {
    Log::Error("prefs: cannot create the data folder '" + dataDir.string() + "': " + ec.message());
    store.OpenMemory();
    return false;
  }

  const fs::path file = dataDir / kFileName;
  std::vector<Row> readable;
  std::string why;
  OpenResult result = OpenFile(store, file, readable, why);

  // Plays on from the rows that could be read, in memory, when no file can take writes.
  auto playFromMemory = [&](const std::vector<Row>& rows) {
    store.OpenMemory();
    CarryOver(store.db, rows);
  };

  if (result == OpenResult::Damaged) {
    store.CloseDb();
    // The fresh store is complete beside the damaged one before one rename swaps it in: a crash
    // at any moment leaves the damaged file (repaired again at the next start) or the whole
    // fresh one, never a store without the rows that could be read.
    fs::path fresh = file;
    fresh += ".repair";
    fs::path aside;
    std::string repairWhy;
    std::error_code ec;
    if (!BuildFreshStore(fresh, readable, repairWhy) || !KeepAside(file, aside, repairWhy)) {
      RemoveWithJournals(fresh);
      Log::Error("prefs: '" + file.string() + "' cannot be read (" + why + ") nor repaired: " + repairWhy +
                 "; playing from the rows that could be read, progress will not be saved");
      playFromMemory(readable);
      return false;
    }
    fs::rename(fresh, file, ec);
    if (ec) {
      RemoveWithJournals(fresh);
      Log::Error("prefs: '" + file.string() + "' cannot be read (" + why + ") nor replaced: " + ec.message() +
                 "; playing from the rows that could be read, progress will not be saved");
      playFromMemory(readable);
      return false;
    }
    Log::Warning("prefs: '" + file.string() + "' could not be read (" + why + "); moved it to '" +
                 aside.string() + "' and started a fresh store");
    std::vector<Row> none;
    result = OpenFile(store, file, none, why);
  }

  if (result != OpenResult::Ok) {
    store.CloseDb();
    std::vector<Row> rows;
    if (ReadOnlyRows(file, rows)) {
      Log::Warning("prefs: '" + file.string() + "' cannot be written (" + why +
                   "); playing from its stored values, progress will not be saved");
      playFromMemory(rows);
      return false;
    }
    Log::Error("prefs: cannot open '" + file.string() + "': " + why);
    store.OpenMemory();
    return false;
  }
  return true;
}

void Prefs::Close() { TheStore().OpenMemory(); }

bool Prefs::IsOpen() { return !TheStore().file.empty(); }

fs::path Prefs::FilePath() { return TheStore().file; }

fs::path Prefs::DefaultDataDir() {
  if (const char* dir = std::getenv("HERD_DATA_DIR"); dir && *dir) return fs::path(dir);
  // XDG asks for relative values to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "herd";
  if (auto home = HomeDir()) return *home / ".local" / "share" / "herd";
  return fs::path(".local") / "share" / "herd";
}

int Prefs::GetInt(std::string_view key) {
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
    sqlite3_bind_double(s, 3, static_cast<double>(value));
  });
}

std::string Prefs::GetString(std::string_view key) {
  return ReadValue(key, kString, std::string(), [](sqlite3_stmt* s) {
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
  return sqlite3_step(stmt) == SQLITE_ROW;
}

void Prefs::DeleteKey(std::string_view key) {
  Write(&Store::remove, key, [](sqlite3_stmt*) {});
}

void Prefs::DeleteAll() {
  Store& store = TheStore();
  if (!store.Db() || !store.removeAll.get()) return;
  sqlite3_stmt* stmt = store.removeAll.get();
  Use use(stmt);
  if (sqlite3_step(stmt) != SQLITE_DONE) LogWriteFailure(store, "*");
}

}  // namespace engine
