/*
 * Keeps a queue of analytics events, a key-value state table and a log of outside calls in SQLite,
 * with one mutex around them. Events are stored together with the session state they change,
 * picked in batches by Oldest, tagged with a request id by MarkSending and removed by Delete. An
 * event that the store refuses waits in memory under a negative id and goes through the same
 * cycle. The cached row count is negative while unknown, and only a known count lets inserts hold
 * the cap by dropping the oldest rows.
 */
#include "analytics/AnalyticsDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <locale>
#include <sstream>
#include <type_traits>
#include <utility>

#include "engine/Log.h"

namespace fs = std::filesystem;
using engine::Failure;
using engine::Result;

namespace {

// AUTOINCREMENT never hands out a used id again, so ordering events by id gives their order of
// arrival, and file rows have positive ids.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, client_ts REAL NOT NULL, body TEXT NOT NULL,"
    " event_uuid TEXT, request_id TEXT);"
    "CREATE TABLE IF NOT EXISTS state(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS outside_calls(id INTEGER PRIMARY KEY AUTOINCREMENT, service TEXT NOT NULL, "
    "name TEXT NOT NULL, parameters TEXT NOT NULL, time REAL NOT NULL);";

// A random version 4 UUID in lower case, from SQLite's own entropy-seeded source.
constexpr const char* kUuidSql =
    "lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2)"
    " || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' ||"
    " lower(hex(randomblob(6)))";

bool HasColumn(sqlite3* db, const char* table, const char* column) {
  sqlite3_stmt* s = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, (std::string("PRAGMA table_info(") + table + ")").c_str(), -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW)
      if (std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))) == column) found = true;
  sqlite3_finalize(s);
  return found;
}

// Queues written before events had uuids get the columns (an O(1) change); their rows get a
// uuid when they are first sent, so opening never walks the queue.
int Schema(sqlite3* db) {
  // Creates only the tables that are missing. An existing events table keeps its old shape, which
  // is why the two columns are checked next.
  int rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  if (!HasColumn(db, "events", "event_uuid") &&
      (rc = sqlite3_exec(db, "ALTER TABLE events ADD COLUMN event_uuid TEXT", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return rc;
  if (!HasColumn(db, "events", "request_id") &&
      (rc = sqlite3_exec(db, "ALTER TABLE events ADD COLUMN request_id TEXT", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return rc;
  // Must follow the column changes, since it names request_id. It holds only rows that have a
  // request id, so finding the batch being sent does not scan the whole queue.
  return sqlite3_exec(db, "CREATE INDEX IF NOT EXISTS events_sending ON events(request_id) WHERE request_id IS NOT NULL",
                      nullptr, nullptr, nullptr);
}

// Copies the rows of `read` (from `from`) with `write` (on `to`, same number of columns) as far as
// they read. Returns the code that stopped the reading, or SQLITE_OK.
int CopyTable(sqlite3* from, sqlite3* to, const char* read, const char* write) {
  sqlite3_stmt* r = nullptr;
  sqlite3_stmt* w = nullptr;
  int rc = sqlite3_prepare_v2(from, read, -1, &r, nullptr);
  if (rc != SQLITE_OK) return rc;
  if (to) sqlite3_prepare_v2(to, write, -1, &w, nullptr);
  while ((rc = sqlite3_step(r)) == SQLITE_ROW) {
    // Without a target the loop still steps through every row it can, so the return code tells how
    // readable the table is.
    if (!w) continue;
    for (int i = 0; i < sqlite3_column_count(r); ++i) sqlite3_bind_value(w, i + 1, sqlite3_column_value(r, i));
    // The result is ignored on purpose of the loop's shape: a row that the target refuses is
    // skipped and the copy goes on with the next.
    sqlite3_step(w);
    sqlite3_reset(w);
  }
  sqlite3_finalize(r);
  sqlite3_finalize(w);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CopyAll(sqlite3* from, sqlite3* to) {
  // One transaction around all three tables spares a commit for each row.
  if (to) sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
  // A damaged queue of the older shape has no uuid columns to read.
  const bool uuids = HasColumn(from, "events", "event_uuid") && HasColumn(from, "events", "request_id");
  // Ids are copied too, which keeps the queue's order. A failure here does not stop the other two
  // tables from being copied; the first error in table order is what the function returns.
  int rc = CopyTable(from, to,
                     uuids ? "SELECT id, client_ts, body, event_uuid, request_id FROM events"
                           : "SELECT id, client_ts, body, NULL, NULL FROM events",
                     "INSERT OR REPLACE INTO events(id, client_ts, body, event_uuid, request_id) VALUES(?, ?, ?, ?, ?)");
  const int state = CopyTable(from, to, "SELECT key, value FROM state", "INSERT OR REPLACE INTO state VALUES(?, ?)");
  const int calls = CopyTable(from, to, "SELECT id, service, name, parameters, time FROM outside_calls",
                              "INSERT OR REPLACE INTO outside_calls VALUES(?, ?, ?, ?, ?)");
  if (to) sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr);
  return rc != SQLITE_OK ? rc : state != SQLITE_OK ? state : calls;
}

// A file this process may not write keeps only the user's identity: its queued rows could never
// be deleted here, and its session belongs to whoever wrote it.
int KeepIdentity(sqlite3* from, sqlite3* to) {
  return CopyTable(from, to, "SELECT key, value FROM state WHERE key = 'user_id'", "INSERT OR REPLACE INTO state VALUES(?, ?)");
}

// The tables read as ours: one row of each, whatever the size of the queue.
int Verify(sqlite3* db) {
  for (const char* sql : {"SELECT id, client_ts, body, event_uuid, request_id FROM events LIMIT 1",
                          "SELECT key, value FROM state LIMIT 1",
                          "SELECT id, service, name, parameters, time FROM outside_calls LIMIT 1"}) {
    sqlite3_stmt* s = nullptr;
    // Preparing already fails when a table or column is missing; the single step then touches the
    // data itself.
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    sqlite3_finalize(s);
    // An empty table answers SQLITE_DONE, which is as good as a row.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

// Built on the first call and then shared, so Open and Repair work with the same schema, copy and
// verify functions.
const engine::SqliteStore::Kind& QueueStoreKind() {
  static const engine::SqliteStore::Kind kind = [] {
    engine::SqliteStore::Kind s;
    s.name = "analytics";
    s.schema = &Schema;
    s.copy = &CopyAll;
    s.verify = &Verify;
    s.keep = &KeepIdentity;
    s.memoryNote = "events are kept in memory until quit";
    s.checkOnOpen = false;  // CheckAndTrim, on the sender's thread
    return s;
  }();
  return kind;
}

// Resets a statement and its bindings when the call using it returns.
struct Use {
  sqlite3_stmt* stmt;
  ~Use() {
    // Reset ends a half-read SELECT along with its hold on the database, and clearing the bindings
    // keeps one call's values out of the next.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

void BindText(sqlite3_stmt* s, int i, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view need not outlive this call.
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// SQL NULL comes back as an empty string, which is how a row without a uuid or request id appears
// in Row. The length is asked for after the text, so that it counts the bytes of the UTF-8 form.
std::string ColumnText(sqlite3_stmt* s, int i) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

}  // namespace

AnalyticsDatabase::AnalyticsDatabase() { (void)Open({}); }

AnalyticsDatabase::~AnalyticsDatabase() {
  std::lock_guard lock(mutex_);
  // The statements have to go while their connection is still open, that is, before store_ is
  // destroyed as a member.
  Finalize();
}

// Can be called repeatedly: finalising a null statement does nothing, and the nulls left behind
// are what Step and the readers test for. The caller holds the mutex.
void AnalyticsDatabase::Finalize() {
  for (sqlite3_stmt** s : {&insert_, &oldest_, &inFlight_, &mark_, &remove_, &count_, &dropOldest_, &getState_,
                           &setState_, &addState_, &eraseState_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

// Expects Finalize to have run, since it overwrites the pointers. The chain stops at the first
// statement that fails and leaves the later ones null, so the calls using those report an error or
// read nothing.
bool AnalyticsDatabase::Prepare() {
  sqlite3* db = store_.Db();
  if (!db) return false;
  auto prep = [&](sqlite3_stmt*& s, const char* sql) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) == SQLITE_OK;
  };
  // mark_ keeps a uuid the row already has, makes one where it is null, and returns the stored
  // value. addState_ starts a missing key at the delta and otherwise adds to it: '7' with a delta
  // of 3 becomes '10'.
  return prep(insert_, "INSERT INTO events(client_ts, body, event_uuid) VALUES(?, ?, ?)") &&
         prep(oldest_, "SELECT id, client_ts, body, event_uuid, request_id FROM events ORDER BY id LIMIT ?") &&
         prep(inFlight_,
              "SELECT id, client_ts, body, event_uuid, request_id FROM events WHERE request_id IS NOT NULL ORDER BY id") &&
         prep(mark_, (std::string("UPDATE events SET request_id = ?2, event_uuid = coalesce(event_uuid, ") + kUuidSql +
                      ") WHERE id = ?1 RETURNING event_uuid")
                         .c_str()) &&
         prep(remove_, "DELETE FROM events WHERE id = ?") && prep(count_, "SELECT count(*) FROM events") &&
         prep(dropOldest_, "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?)") &&
         prep(getState_, "SELECT value FROM state WHERE key = ?") &&
         prep(setState_, "INSERT INTO state(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value") &&
         // A value that is not a number counts from 0 rather than stopping the count.
         prep(addState_, "INSERT INTO state(key, value) VALUES(?1, CAST(?2 AS TEXT)) ON CONFLICT(key) DO UPDATE SET "
                         "value = CAST(CAST(value AS INTEGER) + ?2 AS TEXT)") &&
         prep(eraseState_, "DELETE FROM state WHERE key = ?");
}

Result<void> AnalyticsDatabase::Open(const fs::path& file, engine::SqliteStore::Access access) {
  std::lock_guard lock(mutex_);
  // The old statements belong to the connection that the store is about to replace.
  Finalize();
  // Events waiting only in memory are discarded here, not carried over into the newly opened
  // store.
  spilled_.clear();
  Result<void> opened = store_.Open(file, QueueStoreKind(), access);
  // Memory is counted at once (nothing to walk); a file waits for CheckAndTrim.
  rows_ = -1;
  // A failed prepare is only logged; the returned result speaks for the store's own opening.
  if (!Prepare()) engine::Log::Error("analytics: cannot prepare the queue's statements");
  if (store_.InMemory()) rows_ = CountLocked();
  return opened;
}

fs::path AnalyticsDatabase::File() {
  std::lock_guard lock(mutex_);
  return store_.File();
}

bool AnalyticsDatabase::InMemory() {
  std::lock_guard lock(mutex_);
  return store_.InMemory();
}

// Works in two locked stretches with the slow check between them, so the store may have been
// reopened on another file by the time the second one starts.
Result<void> AnalyticsDatabase::CheckAndTrim() {
  fs::path file;
  {
    std::lock_guard lock(mutex_);
    file = store_.File();
  }
  // The check reads every page on a connection of its own: tracking goes on meanwhile.
  const Result<void> check = file.empty() ? Result<void>() : engine::SqliteStore::Check(file);
  std::lock_guard lock(mutex_);
  // A bad result counts only if the same file is still open. Otherwise it says nothing about the
  // present one, which is just counted and trimmed below.
  if (!check && store_.File() == file) {
    Finalize();
    Result<void> repaired = store_.Repair(QueueStoreKind(), check.Error());
    if (!Prepare()) engine::Log::Error("analytics: cannot prepare the queue's statements");
    // A repair may have lost rows, so the old count is no use. This path does not trim; the next
    // insert drops any surplus.
    rows_ = CountLocked();
    return repaired;
  }
  rows_ = CountLocked();
  if (rows_ <= cap_) return {};
  // With a cap of 1000 and 1300 rows, the 300 oldest go.
  const int64_t excess = rows_ - cap_;
  Result<void> trimmed = store_.Transaction([&]() -> Result<void> {
    Use use{dropOldest_};
    sqlite3_bind_int64(dropOldest_, 1, excess);
    if (Result<void> r = Step(dropOldest_, "trim the queue"); !r) return r;
    // Counted in the same transaction as the removal, so the 'dropped' counter and the queue
    // agree.
    return AddLocked("dropped", excess);
  });
  if (trimmed) rows_ -= excess;
  return trimmed;
}

// The caller holds the mutex. The count walks the table, which is why its result is cached in
// rows_; a null statement or an error reads as 0.
int64_t AnalyticsDatabase::CountLocked() {
  if (!count_) return 0;
  Use use{count_};
  return sqlite3_step(count_) == SQLITE_ROW ? sqlite3_column_int64(count_, 0) : 0;
}

Result<void> AnalyticsDatabase::Step(sqlite3_stmt* stmt, const char* what) {
  if (!stmt) return Failure{std::string("analytics: cannot ") + what + ": no database"};
  const int rc = sqlite3_step(stmt);
  // SQLITE_ROW is a success too: mark_ returns a row, and the caller reads it before the statement
  // is reset.
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return {};
  return store_.Fail(std::string("analytics: cannot ") + what);
}

// Needs the mutex held. It joins a transaction that is already open, as in StoreLocked; a caller
// outside one reports the write with store_.Committed().
Result<void> AnalyticsDatabase::SetStateLocked(std::string_view key, std::string_view value) {
  Use use{setState_};
  BindText(setState_, 1, key);
  BindText(setState_, 2, value);
  return Step(setState_, "store a state value");
}

Result<void> AnalyticsDatabase::AddLocked(std::string_view key, int64_t delta) {
  // A zero delta writes nothing, so a counter that never moved gets no row.
  if (delta == 0) return {};
  Use use{addState_};
  BindText(addState_, 1, key);
  sqlite3_bind_int64(addState_, 2, delta);
  return Step(addState_, "count");
}

void AnalyticsDatabase::Spill(double clientTime, std::string_view uuid, std::string_view body) {
  // Ids count downwards. The negative sign tells MarkSending and Delete that the row has no
  // counterpart in the database.
  spilled_.push_back({nextSpillId_--, std::string(uuid), clientTime, std::string(body), {}});
}

// Inside a transaction: the insert and, at the cap, the drop of the oldest rows.
Result<int> AnalyticsDatabase::InsertLocked(double clientTime, std::string_view uuid, std::string_view body) {
  int dropped = 0;
  // While the count is unknown, rows_ is -1 and this test fails, so the cap waits until the queue
  // has been counted.
  if (rows_ >= cap_) {
    // Makes room for the new row as well: at a cap of 1000, 1000 rows lose 1 and 1004 rows lose 5,
    // leaving 999 before the insert.
    dropped = static_cast<int>(rows_ - cap_ + 1);
    Use use{dropOldest_};
    sqlite3_bind_int64(dropOldest_, 1, dropped);
    if (Result<void> r = Step(dropOldest_, "drop the oldest events"); !r) return Failure{r.Error()};
    if (Result<void> r = AddLocked("dropped", dropped); !r) return Failure{r.Error()};
  }
  Use use{insert_};
  sqlite3_bind_double(insert_, 1, clientTime);
  BindText(insert_, 2, body);
  BindText(insert_, 3, uuid);
  if (Result<void> r = Step(insert_, "store an event"); !r) return Failure{r.Error()};
  return dropped;
}

// Stores an event and runs `alongside` in one transaction, so an event and the state that
// describes it are committed together. Returns how many old rows were dropped for it; the caller
// holds the mutex.
Result<int> AnalyticsDatabase::StoreLocked(double clientTime, std::string_view uuid, std::string_view body,
                                           const std::function<Result<void>()>& alongside) {
  int dropped = 0;
  Result<void> done = store_.Transaction([&]() -> Result<void> {
    Result<int> inserted = InsertLocked(clientTime, uuid, body);
    if (!inserted) return Failure{inserted.Error()};
    dropped = *inserted;
    return alongside ? alongside() : Result<void>();
  });
  if (!done) {
    // The event survives in memory, yet the failure is still returned: to the caller it means not
    // stored in the database, and the state changes of `alongside` are not kept in memory.
    Spill(clientTime, uuid, body);
    return Failure{done.Error()};
  }
  // One row came in and `dropped` went out. An unknown count stays unknown, as adding to -1 would
  // make it look like a real one.
  if (rows_ >= 0) rows_ += 1 - dropped;
  return dropped;
}

Result<int> AnalyticsDatabase::Append(double clientTime, std::string_view uuid, std::string_view body,
                                      std::optional<double> lastActivity) {
  std::lock_guard lock(mutex_);
  return StoreLocked(clientTime, uuid, body, [&]() -> Result<void> {
    // Renewed in the event's own transaction; without a value the stored time stays as it was.
    if (lastActivity) return SetStateLocked("session_last", std::to_string(*lastActivity));
    return {};
  });
}

Result<void> AnalyticsDatabase::OpenSession(double now, int64_t sessionNum, std::string_view sessionId,
                                            std::string_view uuid, std::string_view body) {
  std::lock_guard lock(mutex_);
  // These strings must stay alive until the transaction is over, because the table below holds
  // only views of them.
  const std::string at = std::to_string(now), num = std::to_string(sessionNum);
  const std::pair<const char*, std::string_view> values[] = {
      {"session_num", num}, {"session_start", at}, {"session_last", at}, {"session_id", sessionId}};
  Result<int> stored = StoreLocked(now, uuid, body, [&]() -> Result<void> {
    for (const auto& [key, value] : values)
      if (Result<void> r = SetStateLocked(key, value); !r) return r;
    return {};
  });
  if (!stored) return Failure{stored.Error()};
  return {};
}

Result<void> AnalyticsDatabase::CloseSession(double at, std::string_view uuid, std::string_view body) {
  std::lock_guard lock(mutex_);
  // One commit: a kill can never leave the end written and the session still open.
  Result<int> stored = StoreLocked(at, uuid, body, [&]() -> Result<void> {
    // Only session_id goes. The session's number and times stay in the state table after the
    // close.
    Use use{eraseState_};
    BindText(eraseState_, 1, "session_id");
    return Step(eraseState_, "close the session");
  });
  if (!stored) return Failure{stored.Error()};
  return {};
}

// Picks the next batch from three sources in order: rows already tagged with a request, then the
// oldest rows in the database, then the ones in memory. The result holds copies, so nothing leaves
// the queue until Delete.
std::vector<AnalyticsDatabase::Row> AnalyticsDatabase::Oldest(int maxRows, size_t maxBytes, bool memoryOnly) {
  std::lock_guard lock(mutex_);
  std::vector<Row> rows;
  if (maxRows <= 0) return rows;
  auto read = [&](sqlite3_stmt* s) {
    return Row{sqlite3_column_int64(s, 0), ColumnText(s, 3), sqlite3_column_double(s, 1), ColumnText(s, 2),
               ColumnText(s, 4)};
  };
  // A request cut off before its answer goes again first, as the same batch.
  size_t bytes = 0;
  auto fits = [&](const Row& row) {
    // The first row is taken whatever its size, or one oversized event would block the queue for
    // good. With maxBytes 100, bodies of 60, 30 and 20 give a batch of two, since the third would
    // make 110.
    return rows.empty() || (static_cast<int>(rows.size()) < maxRows && bytes + row.body.size() <= maxBytes);
  };
  if (inFlight_ && !memoryOnly) {
    Use use{inFlight_};
    std::string request;
    while (sqlite3_step(inFlight_) == SQLITE_ROW) {
      Row row = read(inFlight_);
      // The first row decides which request is repeated; rows tagged by other requests wait for a
      // later call.
      if (!rows.empty() && row.requestId != request) continue;
      if (!fits(row)) break;  // a smaller batch since (413): the rest goes next
      request = row.requestId;
      bytes += row.body.size();
      rows.push_back(std::move(row));
    }
    // A repeated batch goes out alone and is not filled up with new rows, so its content matches
    // its request id.
    if (!rows.empty()) return rows;
  }
  bool full = false;
  if (oldest_ && !memoryOnly) {
    Use use{oldest_};
    sqlite3_bind_int(oldest_, 1, maxRows);
    while (sqlite3_step(oldest_) == SQLITE_ROW) {
      Row row = read(oldest_);
      if (!fits(row)) {
        // Remembered for the loop below: a small event in memory must not slip into a batch that
        // had no room for the next database row.
        full = true;
        break;
      }
      bytes += row.body.size();
      rows.push_back(std::move(row));
    }
  }
  for (const Row& row : spilled_) {
    if (full || !fits(row)) break;
    bytes += row.body.size();
    rows.push_back(row);
  }
  return rows;
}

Result<void> AnalyticsDatabase::MarkSending(std::vector<Row>& rows, std::string_view requestId) {
  std::lock_guard lock(mutex_);
  // Rows in memory have nothing to update in the database, so they are tagged first and keep the
  // tag even if the transaction fails.
  for (Row& row : rows)
    if (row.id < 0) row.requestId = std::string(requestId);
  // The uuids are collected aside and copied into the rows only after the commit, so a failure
  // leaves the caller's database rows unchanged.
  std::vector<std::string> uuids(rows.size());
  Result<void> done = store_.Transaction([&]() -> Result<void> {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].id < 0) continue;
      Use use{mark_};
      sqlite3_bind_int64(mark_, 1, rows[i].id);
      BindText(mark_, 2, requestId);
      if (Result<void> r = Step(mark_, "mark the events being sent"); !r) return r;
      // Has to be read before `use` resets the statement at the end of this pass.
      uuids[i] = ColumnText(mark_, 0);
    }
    return {};
  });
  if (!done) return done;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id < 0) continue;
    rows[i].uuid = uuids[i];
    rows[i].requestId = std::string(requestId);
  }
  return {};
}

Result<void> AnalyticsDatabase::Delete(const std::vector<int64_t>& ids, int64_t sent, int64_t rejected) {
  std::lock_guard lock(mutex_);
  // Delivered rows kept in memory go at once, whatever the file does.
  std::erase_if(spilled_, [&](const Row& row) { return std::find(ids.begin(), ids.end(), row.id) != ids.end(); });
  int64_t removed = 0;
  const bool fileRows = std::any_of(ids.begin(), ids.end(), [](int64_t id) { return id > 0; });
  Result<void> done = store_.Transaction([&]() -> Result<void> {
    for (int64_t id : ids) {
      if (id < 0) continue;
      Use use{remove_};
      sqlite3_bind_int64(remove_, 1, id);
      if (Result<void> r = Step(remove_, "delete the delivered events"); !r) return r;
      // Adds what was really deleted: a row that the cap had already dropped counts 0 and is not
      // subtracted from rows_ twice.
      removed += sqlite3_changes(store_.Db());
    }
    // The counters share the transaction with the deletions, so a batch whose deletion failed is
    // not counted until a later call succeeds.
    if (Result<void> r = AddLocked("sent", sent); !r) return r;
    return AddLocked("rejected", rejected);
  });
  // Only the counters failed for a batch kept in memory: nothing is left to delete.
  if (!done && fileRows) return done;
  if (rows_ >= 0) rows_ -= removed;
  return {};
}

// Empties the event queue only; state values, counters and recorded calls stay. The events in
// memory are gone even if the statement fails.
Result<void> AnalyticsDatabase::Clear() {
  std::lock_guard lock(mutex_);
  spilled_.clear();
  Result<void> done = store_.Exec("DELETE FROM events");
  if (!done) return done;
  store_.Committed();
  rows_ = 0;
  return {};
}

int64_t AnalyticsDatabase::Count() {
  std::lock_guard lock(mutex_);
  // Counts on demand when CheckAndTrim has not done so yet, which also puts the cap into force for
  // later inserts.
  if (rows_ < 0) rows_ = CountLocked();
  return rows_ + static_cast<int64_t>(spilled_.size());
}

// Gives nullopt for a missing key, and equally when the statement is unavailable or the read
// fails.
std::optional<std::string> AnalyticsDatabase::State(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!getState_) return std::nullopt;
  Use use{getState_};
  BindText(getState_, 1, key);
  if (sqlite3_step(getState_) != SQLITE_ROW) return std::nullopt;
  return ColumnText(getState_, 0);
}

Result<void> AnalyticsDatabase::State(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  Result<void> done = SetStateLocked(key, value);
  // This write stands outside store_.Transaction, so the store is told of it here; the other
  // single writes below do the same.
  if (done) store_.Committed();
  return done;
}

Result<void> AnalyticsDatabase::EraseState(std::string_view key) {
  std::lock_guard lock(mutex_);
  Use use{eraseState_};
  BindText(eraseState_, 1, key);
  Result<void> done = Step(eraseState_, "erase a state value");
  if (done) store_.Committed();
  return done;
}

// The lock is taken and released inside State; the parsing works on the returned copy.
int64_t AnalyticsDatabase::Counter(std::string_view key) { return StateNumber<int64_t>(key, State(key), 0); }

template <class Number>
Number AnalyticsDatabase::StateNumber(std::string_view key, const std::optional<std::string>& text, Number otherwise) {
  // A missing key is normal and gives the fallback silently; only text that fails to parse is
  // logged.
  if (!text) return otherwise;
  Number value{};
  if constexpr (std::is_integral_v<Number>) {
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // The whole text must be a number that fits: '12' passes, while '12a' stops early and falls
    // through to the warning.
    if (error == std::errc() && stop == end) return value;
  } else {
    // The web build's libc++ has no floating-point from_chars; a stream in the classic locale
    // reads what std::to_string wrote, whatever the process's locale.
    std::istringstream in(*text);
    in.imbue(std::locale::classic());
    in >> value;
    // Trailing white space is accepted, anything else after the number is not.
    if (!in.fail() && (in >> std::ws).eof()) return value;
  }
  engine::Log::Warning("analytics: the stored '" + std::string(key) + "' is '" + *text + "', not a number; read as " +
                       std::to_string(otherwise));
  return otherwise;
}
// The template's body is in this source file, so other files can link only against the two types
// instantiated here.
template int64_t AnalyticsDatabase::StateNumber<int64_t>(std::string_view, const std::optional<std::string>&, int64_t);
template double AnalyticsDatabase::StateNumber<double>(std::string_view, const std::optional<std::string>&, double);

Result<void> AnalyticsDatabase::AddToCounter(std::string_view key, int64_t delta) {
  std::lock_guard lock(mutex_);
  Result<void> done = AddLocked(key, delta);
  if (done) store_.Committed();
  return done;
}

Result<void> AnalyticsDatabase::RecordCall(std::string_view service, std::string_view name, std::string_view parameters,
                                           double time) {
  std::lock_guard lock(mutex_);
  // Prepared for this one call and not kept with the queue's statements, so it must be finalised
  // before returning.
  sqlite3_stmt* s = nullptr;
  if (!store_.Db() ||
      sqlite3_prepare_v2(store_.Db(), "INSERT INTO outside_calls(service, name, parameters, time) VALUES(?, ?, ?, ?)", -1,
                         &s, nullptr) != SQLITE_OK)
    return store_.Fail("analytics: cannot record a call");
  BindText(s, 1, service);
  BindText(s, 2, name);
  BindText(s, 3, parameters);
  sqlite3_bind_double(s, 4, time);
  // Run before the finalise, so that an error is reported while the statement still exists.
  Result<void> done = Step(s, "record a call");
  sqlite3_finalize(s);
  if (done) store_.Committed();
  return done;
}

// Lists the calls in the order they were recorded. Without a database, or if the prepare fails,
// the list is empty, and finalising the null statement does nothing.
std::vector<AnalyticsDatabase::Call> AnalyticsDatabase::Calls() {
  std::lock_guard lock(mutex_);
  std::vector<Call> calls;
  sqlite3_stmt* s = nullptr;
  if (store_.Db() &&
      sqlite3_prepare_v2(store_.Db(), "SELECT service, name, parameters, time FROM outside_calls ORDER BY id", -1, &s,
                         nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW)
      calls.push_back({ColumnText(s, 0), ColumnText(s, 1), ColumnText(s, 2), sqlite3_column_double(s, 3)});
  sqlite3_finalize(s);
  return calls;
}

Result<void> AnalyticsDatabase::Pragma(std::string_view pragma) {
  std::lock_guard lock(mutex_);
  return store_.Exec(("PRAGMA " + std::string(pragma)).c_str());
}
