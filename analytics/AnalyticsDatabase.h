#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Result.h"
#include "engine/SqliteStore.h"

struct sqlite3_stmt;

/// The analytics layer's own SQLite database ("analytics.sqlite3" beside the preferences): the
/// durable event queue, the identity and session state, and the record of calls to outside
/// services. Kept apart from the preferences so that clearing them never makes a new user.
///
/// - Opening, checking and repairing follow `engine::SqliteStore`; the file's `quick_check`,
///   count and trim, which grow with the queue, are left to `CheckAndTrim` (the sender's thread).
/// - `Append` commits before it returns, so a tracked event survives a crash of the program.
///   When the commit fails (a full disk, a read-only file) the event is kept in memory for the
///   session instead, still delivered, and the failure is returned.
/// - Every event has its `event_uuid` for life; old queues get one as their rows are sent.
/// - A queued row leaves only through `Delete` (the collector answered) or `Clear`, or as the
///   oldest row when the queue is at its cap (each such drop is counted in state "dropped").
/// - Rows being sent carry their request's id (`MarkSending`): after a kill they are the batch
///   sent first, with the same `event_uuid`s, so the collector can drop what it already has.
///
/// Thread safety: every operation takes the database's own lock, so the game's thread and the
/// sender thread may share one instance.
class AnalyticsDatabase {
 public:
  struct Row {
    /// Negative for an event kept in memory after a failed write.
    int64_t id = 0;
    std::string uuid;
    /// [Units: s since 1970] When the event was tracked, by the client's clock.
    double clientTime = 0;
    /// The event's JSON object without its time stamp and uuid.
    std::string body;
    /// The request it was last sent in, empty before.
    std::string requestId;
  };

  static constexpr const char* kFileName = "analytics.sqlite3";

  AnalyticsDatabase();
  ~AnalyticsDatabase();
  AnalyticsDatabase(const AnalyticsDatabase&) = delete;
  AnalyticsDatabase& operator=(const AnalyticsDatabase&) = delete;

  /// Opens `file`, or an in-memory database for an empty path. A failure says why it runs in
  /// memory (its line is logged). ReadOnly: another process owns the folder; only the user id
  /// is taken from the file.
  engine::Result<void> Open(const std::filesystem::path& file,
                            engine::SqliteStore::Access access = engine::SqliteStore::Access::ReadWrite);
  std::filesystem::path File();
  bool InMemory();

  /// The file's quick_check (repairing it when damaged), its row count and the trim to the cap.
  /// Until it has run, the cap is not applied. Costs time that grows with the queue.
  engine::Result<void> CheckAndTrim();

  /// [Limit: >= 1] The most rows the queue keeps; older ones are dropped to make room.
  void Cap(int64_t rows) { cap_ = rows < 1 ? 1 : rows; }
  int64_t Cap() const { return cap_; }

  /// Stores one event; its value is the number of older rows dropped to keep the cap.
  /// `lastActivity`, when given, is stored in the same commit (state "session_last").
  engine::Result<int> Append(double clientTime, std::string_view uuid, std::string_view body,
                             std::optional<double> lastActivity = std::nullopt);
  /// A session's start in one commit: its number, id, start and last activity, and its first
  /// event (`uuid`, `body`).
  engine::Result<void> OpenSession(double now, int64_t sessionNum, std::string_view sessionId, std::string_view uuid,
                                   std::string_view body);
  /// A session's end in one commit: its last event and the erasing of state "session_id".
  engine::Result<void> CloseSession(double at, std::string_view uuid, std::string_view body);

  /// The rows to send next: those of a request cut off before its answer first (as that batch),
  /// otherwise the oldest, at most `maxRows` of them and, past the first, at most `maxBytes`
  /// of body; rows kept in memory come after the file's. `memoryOnly`: only those.
  std::vector<Row> Oldest(int maxRows, size_t maxBytes, bool memoryOnly = false);
  /// Marks `rows` as sent in request `requestId`, giving a uuid to rows of an older queue that
  /// had none (the rows are updated).
  engine::Result<void> MarkSending(std::vector<Row>& rows, std::string_view requestId);
  /// Deletes the rows and adds to the "sent" and "rejected" counters, in one commit.
  engine::Result<void> Delete(const std::vector<int64_t>& ids, int64_t sent = 0, int64_t rejected = 0);
  /// Deletes every queued event.
  engine::Result<void> Clear();
  int64_t Count();

  /// Small typed state values (identity, session, counters).
  std::optional<std::string> State(std::string_view key);
  engine::Result<void> State(std::string_view key, std::string_view value);
  engine::Result<void> EraseState(std::string_view key);
  /// An integer state value; 0 when absent or not a number.
  int64_t Counter(std::string_view key);
  /// A stored state value read as a number. A damaged value ("x", "12abc") is one warning and
  /// `otherwise`, never an exception: readers run inside taps and frame steps.
  template <class Number>
  static Number StateNumber(std::string_view key, const std::optional<std::string>& text, Number otherwise);
  engine::Result<void> AddToCounter(std::string_view key, int64_t delta);

  /// Records one call made to an outside service (`service`, call `name`, its parameters as JSON).
  engine::Result<void> RecordCall(std::string_view service, std::string_view name, std::string_view parameters,
                                  double time);
  struct Call {
    std::string service, name, parameters;
    double time = 0;
  };
  std::vector<Call> Calls();

  /// Runs "PRAGMA <pragma>" on the queue's connection: tests and tools limit it this way
  /// ("query_only = 1", "max_page_count = 1").
  engine::Result<void> Pragma(std::string_view pragma);

 private:
  bool Prepare();
  void Finalize();
  engine::Result<void> Step(sqlite3_stmt* stmt, const char* what);
  /// One event and what goes `alongside` it in one commit; kept in memory when that fails.
  engine::Result<int> StoreLocked(double clientTime, std::string_view uuid, std::string_view body,
                                  const std::function<engine::Result<void>()>& alongside);
  engine::Result<int> InsertLocked(double clientTime, std::string_view uuid, std::string_view body);
  engine::Result<void> SetStateLocked(std::string_view key, std::string_view value);
  engine::Result<void> AddLocked(std::string_view key, int64_t delta);
  void Spill(double clientTime, std::string_view uuid, std::string_view body);
  int64_t CountLocked();

  std::mutex mutex_;
  engine::SqliteStore store_;
  int64_t cap_ = 100000;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* oldest_ = nullptr;
  sqlite3_stmt* inFlight_ = nullptr;
  sqlite3_stmt* mark_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  sqlite3_stmt* dropOldest_ = nullptr;
  sqlite3_stmt* getState_ = nullptr;
  sqlite3_stmt* setState_ = nullptr;
  sqlite3_stmt* addState_ = nullptr;
  sqlite3_stmt* eraseState_ = nullptr;
  /// Rows in the file; unknown (-1) until CheckAndTrim has counted them.
  int64_t rows_ = -1;
  /// Events whose write failed, oldest first, kept for the session.
  std::vector<Row> spilled_;
  int64_t nextSpillId_ = -1;
};
