#include "engine/SqliteStore.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

#include "engine/Log.h"
#include "engine/platform/Storage.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::function<void(const fs::path&)>& Hook() {
  static std::function<void(const fs::path&)> hook;
  return hook;
}

std::string Message(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : "";
  if (text.empty() || text == "not an error") text = sqlite3_errstr(rc);
  // SQLite's "database is locked" does not say by whom: another connection, another process.
  const int primary = rc & 0xFF;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) text = "another process holds its lock: " + text;
  return text;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path p = file;
  p += std::string(suffix);
  return p;
}

fs::path AsideName(const fs::path& file) {
  for (int n = 1;; ++n) {
    const fs::path candidate = WithSuffix(file, ".corrupt-" + std::to_string(n));
    std::error_code ec;
    if (!fs::exists(candidate, ec) || ec) return candidate;  // on error the link or copy reports it
  }
}

void RemoveWithJournals(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(WithSuffix(file, suffix), ec);
}

// Keeps the damaged file under a second name while it stays in place (a hard link, or a copy),
// so that nothing is lost before the fresh store replaces it.
Result<fs::path> KeepAside(const fs::path& file) {
  const fs::path aside = AsideName(file);
  std::error_code ec;
  fs::create_hard_link(file, aside, ec);
  if (ec) fs::copy_file(file, aside, ec);
  if (ec) return Failure{ec.message()};
  // A journal belongs to the file it was written for: it goes along, never onto the fresh store.
  for (const char* suffix : {"-wal", "-journal"}) {
    const fs::path from = WithSuffix(file, suffix);
    if (fs::exists(from, ec)) fs::rename(from, WithSuffix(aside, suffix), ec);
  }
  fs::remove(WithSuffix(file, "-shm"), ec);
  return aside;
}

// An empty memory database with the store's tables; null when even that fails.
sqlite3* MemoryWithSchema(const SqliteStore::Kind& kind) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      kind.schema(db) != SQLITE_OK) {
    Log::Error(kind.name + ": cannot start an in-memory store");
  }
  sqlite3_extended_result_codes(db, 1);
  return db;
}

// Writes `from` whole into a new file at `fresh`, closed and durable before it replaces anything.
Result<void> BuildFreshFile(const fs::path& fresh, sqlite3* from) {
  RemoveWithJournals(fresh);  // left over from a repair cut short
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(fresh.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string why;
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(db, "main", from, "main");
    if (!backup) {
      rc = sqlite3_errcode(db);
    } else {
      rc = sqlite3_backup_step(backup, -1);
      const int finished = sqlite3_backup_finish(backup);
      rc = rc == SQLITE_DONE ? finished : rc;
    }
  }
  if (rc != SQLITE_OK) why = Message(db, rc);
  if (sqlite3_close(db) != SQLITE_OK && why.empty()) why = "cannot close it";
  if (why.empty()) return {};
  RemoveWithJournals(fresh);
  return Failure{why};
}

// Opens `file` only to read it: through its WAL when that can be shared, else as an immutable
// file (a read-only folder, where no shared-memory file can be made).
sqlite3* OpenToRead(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return nullptr;
  for (const std::string& uri : {"file:" + file.string(), "file:" + file.string() + "?immutable=1"}) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK)
      return db;
    sqlite3_close(db);
  }
  return nullptr;
}

// quick_check reads every page: a file that merely starts well is not taken as sound.
Result<void> QuickCheck(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  std::string damage;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      if (!text || std::string_view(text) != "ok") damage = "the database failed its integrity check";
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (SqliteStore::IsDamage(rc)) damage = Message(db, rc);
  sqlite3_finalize(stmt);
  if (!damage.empty()) return Failure{damage};
  return {};
}

}  // namespace

SqliteStore::~SqliteStore() { CloseDb(); }

void SqliteStore::AfterCommit(std::function<void(const fs::path&)> hook) { Hook() = std::move(hook); }

bool SqliteStore::IsDamage(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void SqliteStore::CloseDb() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  file_.clear();
}

void SqliteStore::Close() { CloseDb(); }

void SqliteStore::OpenMemory(const Kind& kind) {
  CloseDb();
  db_ = MemoryWithSchema(kind);
}

SqliteStore::Attempt SqliteStore::TryOpen(const fs::path& file, const Kind& kind) {
  CloseDb();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    Attempt fault{Opened::Fault, Message(db, rc)};
    sqlite3_close(db);
    return fault;
  }
  db_ = db;
  platform::KeepCommits(db);
  sqlite3_extended_result_codes(db, 1);
  // Long enough for a checkpoint of another connection, short enough not to hold the start.
  sqlite3_busy_timeout(db, 250);
  // SQLITE_ERROR while the schema is made or read: the tables are there in a shape not ours.
  auto classify = [&](int code) {
    const bool damaged = IsDamage(code) || (code & 0xFF) == SQLITE_ERROR;
    return Attempt{damaged ? Opened::Damaged : Opened::Fault, Message(db, code)};
  };

  if (kind.checkOnOpen) {
    Result<void> check = QuickCheck(db);
    if (!check) return {Opened::Damaged, check.Error()};
  }
  // A schema that cannot be written (read-only, full) is a fault, not damage.
  if ((rc = kind.schema(db)) != SQLITE_OK) return classify(rc);
  if (kind.verify)
    rc = kind.verify(db);
  else if (kind.copy)
    rc = kind.copy(db, nullptr);
  if (rc != SQLITE_OK) return classify(rc);

  // WAL keeps each commit atomic and cheap; NORMAL sync survives a crash of the program.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  // Reading is not enough: a file that cannot take a write is played from memory instead. SQLite
  // opens a file it may not write read-only without a word, and takes the write lock anyway.
  if (sqlite3_db_readonly(db, "main") == 1) return {Opened::Fault, "the file is read-only"};
  rc = sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Attempt fault{Opened::Fault, Message(db, rc)};
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return fault;
  }
  file_ = file;
  return {};
}

Result<void> SqliteStore::Open(const fs::path& file, const Kind& kind, Access access) {
  CloseDb();
  if (file.empty()) {
    OpenMemory(kind);
    return {};
  }
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    OpenMemory(kind);
    const std::string line = kind.name + ": cannot create the data folder '" + file.parent_path().string() +
                             "': " + ec.message() + "; " + kind.memoryNote;
    Log::Error(line);
    return Failure{line};
  }
  if (access == Access::ReadOnly) {
    if (Result<void> memory = PlayFromMemory(file, kind, {}); !memory) return memory;
    return Failure{kind.name + ": another process owns '" + file.string() + "'"};
  }
  const Attempt attempt = TryOpen(file, kind);
  switch (attempt.opened) {
    case Opened::Sound: return {};
    case Opened::Damaged: return Replace(file, kind, attempt.why);
    case Opened::Fault: break;
  }
  return PlayFromMemory(file, kind, attempt.why);
}

Result<void> SqliteStore::Check(const fs::path& file) {
  sqlite3* db = nullptr;
  Result<void> checked;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) checked = QuickCheck(db);
  sqlite3_close(db);
  return checked;
}

Result<void> SqliteStore::Repair(const Kind& kind, std::string_view why) {
  const fs::path file = file_;
  if (file.empty()) return {};
  return Replace(file, kind, why);
}

Result<void> SqliteStore::Replace(const fs::path& file, const Kind& kind, std::string_view why) {
  // Whatever still reads is copied to memory first; the damaged file is then closed.
  sqlite3* memory = MemoryWithSchema(kind);
  if (db_ && memory && kind.copy) kind.copy(db_, memory);
  CloseDb();

  // The fresh store is complete beside the damaged one before one rename swaps it in: a crash at
  // any moment leaves the damaged file (repaired again at the next start) or the whole fresh
  // one, never a store without the rows that could be read.
  const fs::path fresh = WithSuffix(file, ".repair");
  auto giveUp = [&](const std::string& how) {
    RemoveWithJournals(fresh);
    db_ = memory;
    const std::string line = kind.name + ": '" + file.string() + "' cannot be read (" + std::string(why) +
                             ") nor repaired: " + how + "; playing from the rows that could be read, " +
                             kind.memoryNote;
    Log::Error(line);
    return Result<void>(Failure{line});
  };
  if (Result<void> built = BuildFreshFile(fresh, memory); !built) return giveUp(built.Error());
  Result<fs::path> aside = KeepAside(file);
  if (!aside) return giveUp(aside.Error());
  std::error_code ec;
  fs::rename(fresh, file, ec);
  if (ec) return giveUp(ec.message());
  Log::Warning(kind.name + ": '" + file.string() + "' could not be read (" + std::string(why) + "); moved it to '" +
               aside->string() + "' and started a fresh store");
  sqlite3_close(memory);
  Kind fresher = kind;
  fresher.checkOnOpen = false;  // just written whole
  const Attempt attempt = TryOpen(file, fresher);
  if (attempt.opened == Opened::Sound) return {};
  return PlayFromMemory(file, kind, attempt.why);
}

Result<void> SqliteStore::PlayFromMemory(const fs::path& file, const Kind& kind, std::string_view why) {
  CloseDb();
  db_ = MemoryWithSchema(kind);
  if (kind.keep && db_) {
    if (sqlite3* from = OpenToRead(file)) {
      kind.keep(from, db_);
      sqlite3_close(from);
    }
  }
  if (why.empty()) return {};
  const std::string line = kind.name + ": '" + file.string() + "' cannot be used (" + std::string(why) +
                           "); the file is kept as it is and the store runs in memory, " + kind.memoryNote;
  Log::Warning(line);
  return Failure{line};
}

Result<void> SqliteStore::Exec(const char* sql) {
  if (!db_) return Failure{"no database"};
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(sql);
  return {};
}

Result<void> SqliteStore::Transaction(const std::function<Result<void>()>& body) {
  if (Result<void> begin = Exec("BEGIN IMMEDIATE"); !begin) return begin;
  Result<void> done = body();
  if (done) done = Exec("COMMIT");
  if (!done) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return done;
  }
  Committed();
  return {};
}

Failure SqliteStore::Fail(std::string_view what) const {
  const std::string where = file_.empty() ? std::string("the in-memory store") : "'" + file_.string() + "'";
  return Failure{std::string(what) + " in " + where + ": " + (db_ ? Message(db_, sqlite3_errcode(db_)) : "no database")};
}

void SqliteStore::Committed() const {
  if (!file_.empty() && Hook()) Hook()(file_);
}

}  // namespace engine
