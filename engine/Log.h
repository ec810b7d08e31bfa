#pragma once
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// One line as it was logged: the raw text, rich-text colour tags included.
struct LogLine {
  LogLevel level;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

/// Receives every line. Sinks are called on the logging thread, in the order they were added.
using LogSink = std::function<void(const LogLine&)>;

/// The process-wide log. The console sink is installed by default; `Log::Capture` swaps it out
/// for tests that assert exact lines.
class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  /// Adds a sink; the returned id removes it again.
  static int AddSink(LogSink sink);
  static void RemoveSink(int id);

  /// Turns the console sink on or off (on by default).
  static void ConsoleEnabled(bool enabled);
  /// Writes one line as the console sink does (Info to stdout, the rest to stderr, with their
  /// prefix), whether the console sink is on or not: for lines held back and shown later.
  static void WriteConsole(const LogLine& line);
  /// [Limit: bytes] The size at which the log file is rotated.
  static constexpr std::uintmax_t kFileLimit = 1 << 20;
  /// Appends raw lines to a file as well, after a dated header line ("---- herd started
  /// 2027-01-04 15:42:03 UTC ----"). The file stays small: once it holds `kFileLimit` bytes it
  /// becomes `<path>.1` (replacing the one before) and a new file goes on, at the next open or
  /// the next line.
  static bool OpenFile(const std::string& path);

  /// "<color=#RRGGBB>x</color>" becomes an ANSI colour when `ansi`, or plain "x" otherwise.
  static std::string RenderRichText(std::string_view text, bool ansi);
};

/// Collects every line logged while it lives, and keeps them off the console.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines_; }
  /// The texts of the lines of one level, in order.
  std::vector<std::string> Texts(LogLevel level) const;
  /// Every text, whatever its level.
  std::vector<std::string> Texts() const;
  bool Contains(std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
  int sinkId_ = -1;
  bool consoleWasOn_ = true;
};

}  // namespace engine
