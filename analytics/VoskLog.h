#pragma once
#include <functional>
#include <string>
#include <string_view>

/// The publisher SDK's log: lines "{0} - {1}/{2}: {3}" (the current time, "Vosk", the tag, the
/// message) written to the engine's log when at or above the SDK's log level.
class VoskLog {
 public:
  enum class Level { Debug, Info, Warning, Error };

  static void LogLevel(Level level);
  static Level LogLevel();

  static void Debug(std::string_view tag, std::string_view message);
  static void Info(std::string_view tag, std::string_view message);
  static void Warning(std::string_view tag, std::string_view message);
  static void Error(std::string_view tag, std::string_view message);
  static void Write(Level level, std::string_view tag, std::string_view message);

  /// The formatted line.
  static std::string Format(std::string_view time, std::string_view tag, std::string_view message);
  /// Replaces the clock giving "the current time" (tests); an empty function restores the wall
  /// clock ("HH:MM:SS.mmm", local time).
  static void Clock(std::function<std::string()> clock);
};
