#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/Result.h"

struct sqlite3;

namespace engine {

/// One SQLite file that a store keeps its data in: how it is opened, checked, repaired and, when
/// it cannot be used, replaced by memory for the session. The preferences and the analytics
/// queue both sit on it, so both follow the same rules:
///
/// - Damage is a damage code (`SQLITE_CORRUPT`, `SQLITE_NOTADB`), a failed `quick_check`, or
///   tables the store cannot read as its own (`Kind::copy` fails with `SQLITE_ERROR`). A damaged
///   file is kept as "<file>.corrupt-<n>" (smallest free n >= 1) and a fresh store holding every
///   row that could still be read replaces it: the fresh file is complete beside the damaged one
///   ("<file>.repair") before one rename swaps it in, so a crash at any moment loses nothing.
/// - Anything else (busy, locked, read-only, full, I/O, no permission) is a fault of the disk or
///   of another process, not of the file: the file is left exactly as it is and the store runs
///   in memory for the session, holding what `Kind::keep` copies from the file, with one warning.
/// - The store owns no statements; whoever prepares some on `Db()` finalises them before the
///   database is closed or replaced (`Close`, `Open`, `Repair`).
///
/// Thread safety: none; a store shared between threads is guarded by its owner.
class SqliteStore {
 public:
  struct Kind {
    /// First word of every log line ("prefs", "analytics").
    std::string name;
    /// Creates the tables (IF NOT EXISTS) and upgrades older ones; an SQLite code.
    std::function<int(sqlite3* db)> schema;
    /// Reads every row the store keeps from `from` and, when `to` is given (it has the schema),
    /// writes them there: a sound file is read through once, a damaged one is copied as far as
    /// it reads. Returns the first code that stopped the reading, or SQLITE_OK.
    std::function<int(sqlite3* from, sqlite3* to)> copy;
    /// How a file is found to hold the store's tables when opened; SQLITE_ERROR: not ours.
    /// Optional: `copy` reads the file through without it (a cost that grows with the file).
    std::function<int(sqlite3* db)> verify;
    /// What of a file that cannot be used the memory store starts with (the preferences keep
    /// their values; a queue keeps its identity, not rows it could never delete). Optional.
    std::function<int(sqlite3* from, sqlite3* to)> keep;
    /// How the memory store's warning ends: what the player loses ("progress will not be saved").
    std::string memoryNote = "nothing will be saved this session";
    /// False: `quick_check` is left to `Check`, which may run later on another thread.
    bool checkOnOpen = true;
  };

  /// Who may write the file.
  enum class Access {
    ReadWrite,
    /// Another process owns the folder: the file is read, never written, and the store runs in
    /// memory without a warning of its own (the owner of the lock gives it).
    ReadOnly,
  };

  SqliteStore() = default;
  ~SqliteStore();
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  /// Opens (or creates) `file`, creating its folder, checking and repairing it as above; an
  /// empty path opens an empty memory store. Never leaves the store without a database: a
  /// failure says why it runs in memory, and its line has already been logged.
  Result<void> Open(const std::filesystem::path& file, const Kind& kind, Access access = Access::ReadWrite);
  /// An empty memory store with the schema (what a store is before Open and after Close).
  void OpenMemory(const Kind& kind);
  void Close();

  sqlite3* Db() const { return db_; }
  /// The file in use, or empty while in memory.
  const std::filesystem::path& File() const { return file_; }
  bool InMemory() const { return file_.empty(); }

  /// `quick_check` of `file` on a connection of its own (a store's database is not touched, so
  /// another thread may use it meanwhile). A failure means the file is damaged; a file that
  /// cannot be looked at is not reported.
  static Result<void> Check(const std::filesystem::path& file);
  /// Replaces a file that `Check` found damaged, as Open does, with `why` in its line.
  Result<void> Repair(const Kind& kind, std::string_view why);

  /// Runs `sql` (no rows). The failure names the store and SQLite's message.
  Result<void> Exec(const char* sql);
  /// Runs `body` inside BEGIN IMMEDIATE ... COMMIT, rolled back when it or the commit fails.
  Result<void> Transaction(const std::function<Result<void>()>& body);
  /// A failure naming the store, `what` and SQLite's last message on Db().
  Failure Fail(std::string_view what) const;
  /// Tells the after-commit hook that a write committed (call after each autocommitted write;
  /// Transaction calls it itself).
  void Committed() const;

  /// Called after every commit to a file, on the thread that committed, with the file. A
  /// browser build syncs its storage here. Set once at start-up; empty by default.
  static void AfterCommit(std::function<void(const std::filesystem::path&)> hook);

  /// True for the codes that mean the file itself is damaged.
  static bool IsDamage(int rc);

 private:
  enum class Opened { Sound, Damaged, Fault };
  struct Attempt {
    Opened opened = Opened::Sound;
    std::string why;  // for Damaged and Fault
  };
  Attempt TryOpen(const std::filesystem::path& file, const Kind& kind);
  Result<void> Replace(const std::filesystem::path& file, const Kind& kind, std::string_view why);
  Result<void> PlayFromMemory(const std::filesystem::path& file, const Kind& kind, std::string_view why);
  void CloseDb();

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
};

}  // namespace engine
