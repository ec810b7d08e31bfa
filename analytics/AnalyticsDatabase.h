#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/// The analytics layer's own SQLite database ("analytics.sqlite3" beside the preferences): the
/// durable event queue, the identity and session state, and the record of calls to outside
/// services. Kept apart from the preferences so that clearing them never makes a new user.
///
/// - `Append` commits before it returns, so a tracked event survives a crash of the program.
/// - A queued row leaves only through `Delete` (the collector answered) or `Clear`, or as the
///   oldest row when the queue is at its cap (each such drop is counted in state "dropped").
/// - A file that cannot be read as a sound database is renamed to
///   "analytics.sqlite3.corrupt-<n>" with one warning and a fresh database is used; when no file
///   can be opened the database lives in memory (with one error line).
///
/// Thread safety: every operation takes the database's own lock, so the game's thread and the
/// sender thread may share one instance.
class AnalyticsDatabase {
 public:
  struct Row {
    int64_t id = 0;
    /// [Units: s since 1970] When the event was tracked, by the client's clock.
    double clientTime = 0;
    /// The event's JSON object without its time stamp.
    std::string body;
  };

  static constexpr const char* kFileName = "analytics.sqlite3";

  AnalyticsDatabase();
  ~AnalyticsDatabase();
  AnalyticsDatabase(const AnalyticsDatabase&) = delete;
  AnalyticsDatabase& operator=(const AnalyticsDatabase&) = delete;

  /// Opens `file`, or an in-memory database for an empty path. Returns false when it fell back to
  /// memory.
  bool Open(const std::filesystem::path& file);
  const std::filesystem::path& File() const { return file_; }

  /// [Limit: >= 1] The most rows the queue keeps; older ones are dropped to make room.
  void Cap(int64_t rows) { cap_ = rows < 1 ? 1 : rows; }
  int64_t Cap() const { return cap_; }

  /// Stores one event; returns the number of older rows dropped to keep the cap. `lastActivity`,
  /// when given, is stored in the same commit (state "session_last").
  int Append(double clientTime, std::string_view body, std::optional<double> lastActivity = std::nullopt);
  /// The oldest rows, at most `maxRows` of them and, past the first, at most `maxBytes` of body.
  std::vector<Row> Oldest(int maxRows, size_t maxBytes);
  void Delete(const std::vector<int64_t>& ids);
  /// Deletes every queued event.
  void Clear();
  int64_t Count();

  /// Small typed state values (identity, session, counters).
  std::optional<std::string> State(std::string_view key);
  void State(std::string_view key, std::string_view value);
  void EraseState(std::string_view key);
  int64_t Counter(std::string_view key);
  /// A stored state value read as a number. A damaged value ("x", "12abc") is one warning and
  /// `otherwise`, never an exception: readers run inside taps and frame steps.
  template <class Number>
  static Number StateNumber(std::string_view key, const std::optional<std::string>& text, Number otherwise);
  void AddToCounter(std::string_view key, int64_t delta);

  /// Records one call made to an outside service (`service`, call `name`, its parameters as JSON).
  void RecordCall(std::string_view service, std::string_view name, std::string_view parameters, double time);
  struct Call {
    std::string service, name, parameters;
    double time = 0;
  };
  std::vector<Call> Calls();

 private:
  bool OpenFile(const std::filesystem::path& file, std::string& why);
  bool Prepare();
  void CloseLocked();
  void Exec(const char* sql);
  int64_t CountLocked();

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  int64_t cap_ = 100000;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* oldest_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  sqlite3_stmt* dropOldest_ = nullptr;
  sqlite3_stmt* getState_ = nullptr;
  sqlite3_stmt* setState_ = nullptr;
  int64_t rows_ = 0;
};
