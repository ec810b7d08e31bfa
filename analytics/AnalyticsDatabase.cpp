#include "analytics/AnalyticsDatabase.h"

#include <sqlite3.h>

#include <charconv>
#include <system_error>

#include "engine/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, client_ts REAL NOT NULL, body TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS state(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS outside_calls(id INTEGER PRIMARY KEY AUTOINCREMENT, service TEXT NOT NULL, "
    "name TEXT NOT NULL, parameters TEXT NOT NULL, time REAL NOT NULL);";

// Resets a statement and its bindings when the call using it returns.
struct Use {
  sqlite3_stmt* stmt;
  ~Use() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

void BindText(sqlite3_stmt* s, int i, std::string_view text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* s, int i) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

fs::path AsideName(const fs::path& file) {
  for (int n = 1;; ++n) {
    fs::path candidate = file;
    candidate += ".corrupt-" + std::to_string(n);
    std::error_code ec;
    if (!fs::exists(candidate, ec) || ec) return candidate;
  }
}

}  // namespace

AnalyticsDatabase::AnalyticsDatabase() { Open({}); }

AnalyticsDatabase::~AnalyticsDatabase() {
  std::lock_guard lock(mutex_);
  CloseLocked();
}

void AnalyticsDatabase::CloseLocked() {
  for (sqlite3_stmt** s : {&insert_, &oldest_, &remove_, &count_, &dropOldest_, &getState_, &setState_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  file_.clear();
}

void AnalyticsDatabase::Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

bool AnalyticsDatabase::Prepare() {
  auto prep = [&](sqlite3_stmt*& s, const char* sql) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) == SQLITE_OK;
  };
  return prep(insert_, "INSERT INTO events(client_ts, body) VALUES(?, ?)") &&
         prep(oldest_, "SELECT id, client_ts, body FROM events ORDER BY id LIMIT ?") &&
         prep(remove_, "DELETE FROM events WHERE id = ?") && prep(count_, "SELECT count(*) FROM events") &&
         prep(dropOldest_, "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?)") &&
         prep(getState_, "SELECT value FROM state WHERE key = ?") &&
         prep(setState_, "INSERT INTO state(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
}

bool AnalyticsDatabase::OpenFile(const fs::path& file, std::string& why) {
  const std::string name = file.empty() ? std::string(":memory:") : file.string();
  int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  // quick_check reads every page, so a file that merely starts well is not taken as sound.
  sqlite3_stmt* check = nullptr;
  bool sound = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK;
  while (sound && (rc = sqlite3_step(check)) == SQLITE_ROW)
    if (ColumnText(check, 0) != "ok") sound = false;
  if (sound && rc != SQLITE_DONE) sound = false;
  sqlite3_finalize(check);
  if (!sound || sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK || !Prepare()) {
    why = sqlite3_errmsg(db_);
    if (why.empty() || why == "not an error") why = "the database failed its integrity check";
    return false;
  }
  // WAL keeps each commit atomic and cheap; NORMAL sync survives a crash of the program.
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=NORMAL");
  file_ = file;
  rows_ = CountLocked();
  return true;
}

bool AnalyticsDatabase::Open(const fs::path& file) {
  std::lock_guard lock(mutex_);
  CloseLocked();
  std::string why;
  if (!file.empty()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (OpenFile(file, why)) return true;
    CloseLocked();
    std::error_code existsError;
    if (fs::exists(file, existsError)) {
      const fs::path aside = AsideName(file);
      fs::rename(file, aside, ec);
      if (!ec) {
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
          fs::path from = file, to = aside;
          from += suffix;
          to += suffix;
          std::error_code ignored;
          if (fs::exists(from, ignored)) fs::rename(from, to, ignored);
        }
        engine::Log::Warning("analytics database " + file.string() + " could not be read (" + why + "); moved aside to " +
                             aside.string() + ", starting a fresh one");
        if (OpenFile(file, why)) return true;
        CloseLocked();
      }
    }
    engine::Log::Error("analytics database " + file.string() + " cannot be opened (" + why + "); events are kept in memory");
  }
  if (!OpenFile({}, why)) engine::Log::Error("analytics database: no in-memory database either (" + why + ")");
  return file.empty();
}

int64_t AnalyticsDatabase::CountLocked() {
  if (!count_) return 0;
  Use use{count_};
  return sqlite3_step(count_) == SQLITE_ROW ? sqlite3_column_int64(count_, 0) : 0;
}

int AnalyticsDatabase::Append(double clientTime, std::string_view body, std::optional<double> lastActivity) {
  std::lock_guard lock(mutex_);
  if (!db_) return 0;
  int dropped = 0;
  Exec("BEGIN IMMEDIATE");
  if (rows_ >= cap_) {
    dropped = static_cast<int>(rows_ - cap_ + 1);
    Use use{dropOldest_};
    sqlite3_bind_int64(dropOldest_, 1, dropped);
    sqlite3_step(dropOldest_);
    rows_ -= dropped;
    Use useState{setState_};
    BindText(setState_, 1, "dropped");
    // Read-modify-write inside the transaction: the counter and the drop commit together.
    int64_t total = dropped;
    {
      Use useGet{getState_};
      BindText(getState_, 1, "dropped");
      if (sqlite3_step(getState_) == SQLITE_ROW)
        total += StateNumber<int64_t>("dropped", ColumnText(getState_, 0), int64_t{0});
    }
    const std::string text = std::to_string(total);
    BindText(setState_, 2, text);
    sqlite3_step(setState_);
  }
  {
    Use use{insert_};
    sqlite3_bind_double(insert_, 1, clientTime);
    BindText(insert_, 2, body);
    if (sqlite3_step(insert_) == SQLITE_DONE) ++rows_;
  }
  if (lastActivity) {
    Use use{setState_};
    BindText(setState_, 1, "session_last");
    const std::string text = std::to_string(*lastActivity);
    BindText(setState_, 2, text);
    sqlite3_step(setState_);
  }
  Exec("COMMIT");
  return dropped;
}

std::vector<AnalyticsDatabase::Row> AnalyticsDatabase::Oldest(int maxRows, size_t maxBytes) {
  std::lock_guard lock(mutex_);
  std::vector<Row> rows;
  if (!db_ || maxRows <= 0) return rows;
  Use use{oldest_};
  sqlite3_bind_int(oldest_, 1, maxRows);
  size_t bytes = 0;
  while (sqlite3_step(oldest_) == SQLITE_ROW) {
    Row row{sqlite3_column_int64(oldest_, 0), sqlite3_column_double(oldest_, 1), ColumnText(oldest_, 2)};
    if (!rows.empty() && bytes + row.body.size() > maxBytes) break;
    bytes += row.body.size();
    rows.push_back(std::move(row));
  }
  return rows;
}

void AnalyticsDatabase::Delete(const std::vector<int64_t>& ids) {
  std::lock_guard lock(mutex_);
  if (!db_) return;
  Exec("BEGIN IMMEDIATE");
  for (int64_t id : ids) {
    Use use{remove_};
    sqlite3_bind_int64(remove_, 1, id);
    if (sqlite3_step(remove_) == SQLITE_DONE && sqlite3_changes(db_) > 0) --rows_;
  }
  Exec("COMMIT");
}

void AnalyticsDatabase::Clear() {
  std::lock_guard lock(mutex_);
  if (!db_) return;
  Exec("DELETE FROM events");
  rows_ = 0;
}

int64_t AnalyticsDatabase::Count() {
  std::lock_guard lock(mutex_);
  return rows_;
}

std::optional<std::string> AnalyticsDatabase::State(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!db_) return std::nullopt;
  Use use{getState_};
  BindText(getState_, 1, key);
  if (sqlite3_step(getState_) != SQLITE_ROW) return std::nullopt;
  return ColumnText(getState_, 0);
}

void AnalyticsDatabase::State(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  if (!db_) return;
  Use use{setState_};
  BindText(setState_, 1, key);
  BindText(setState_, 2, value);
  sqlite3_step(setState_);
}

void AnalyticsDatabase::EraseState(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!db_) return;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "DELETE FROM state WHERE key = ?", -1, &s, nullptr) == SQLITE_OK) {
    BindText(s, 1, key);
    sqlite3_step(s);
  }
  sqlite3_finalize(s);
}

int64_t AnalyticsDatabase::Counter(std::string_view key) {
  return StateNumber<int64_t>(key, State(key), 0);
}

template <class Number>
Number AnalyticsDatabase::StateNumber(std::string_view key, const std::optional<std::string>& text, Number otherwise) {
  if (!text) return otherwise;
  Number value{};
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error == std::errc() && stop == end) return value;
  engine::Log::Warning("analytics: the stored '" + std::string(key) + "' is '" + *text + "', not a number; read as " +
                       std::to_string(otherwise));
  return otherwise;
}
template int64_t AnalyticsDatabase::StateNumber<int64_t>(std::string_view, const std::optional<std::string>&, int64_t);
template double AnalyticsDatabase::StateNumber<double>(std::string_view, const std::optional<std::string>&, double);

void AnalyticsDatabase::AddToCounter(std::string_view key, int64_t delta) {
  std::lock_guard lock(mutex_);
  if (!db_ || delta == 0) return;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "INSERT INTO state(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET "
                         "value = CAST(CAST(value AS INTEGER) + ?2 AS TEXT)",
                         -1, &s, nullptr) == SQLITE_OK) {
    BindText(s, 1, key);
    sqlite3_bind_int64(s, 2, delta);
    sqlite3_step(s);
  }
  sqlite3_finalize(s);
}

void AnalyticsDatabase::RecordCall(std::string_view service, std::string_view name, std::string_view parameters, double time) {
  std::lock_guard lock(mutex_);
  if (!db_) return;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT INTO outside_calls(service, name, parameters, time) VALUES(?, ?, ?, ?)", -1, &s,
                         nullptr) == SQLITE_OK) {
    BindText(s, 1, service);
    BindText(s, 2, name);
    BindText(s, 3, parameters);
    sqlite3_bind_double(s, 4, time);
    sqlite3_step(s);
  }
  sqlite3_finalize(s);
}

std::vector<AnalyticsDatabase::Call> AnalyticsDatabase::Calls() {
  std::lock_guard lock(mutex_);
  std::vector<Call> calls;
  if (!db_) return calls;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT service, name, parameters, time FROM outside_calls ORDER BY id", -1, &s, nullptr) ==
      SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW)
      calls.push_back({ColumnText(s, 0), ColumnText(s, 1), ColumnText(s, 2), sqlite3_column_double(s, 3)});
  sqlite3_finalize(s);
  return calls;
}
