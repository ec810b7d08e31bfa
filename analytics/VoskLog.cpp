/*
 * Filters, stamps and forwards the SDK's log lines to the engine's log. The tag methods all lead
 * to Write, which checks the level, takes the time, formats the line and picks the engine call.
 * The level is atomic and the clock sits behind a mutex, so both may be changed while other
 * threads log.
 */
#include "analytics/VoskLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/Log.h"

namespace {

std::atomic<VoskLog::Level> level{VoskLog::Level::Debug};
std::mutex clockMutex;
std::function<std::string()> lineClock;

std::string WallClock() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps only the part within the second; 42 ms prints as ".042".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
  return text;
}

}  // namespace

void VoskLog::LogLevel(Level l) { level = l; }
VoskLog::Level VoskLog::LogLevel() { return level; }

void VoskLog::Clock(std::function<std::string()> c) {
  std::lock_guard lock(clockMutex);
  lineClock = std::move(c);
}

std::string VoskLog::Format(std::string_view time, std::string_view tag, std::string_view message) {
  std::string out;
  out.reserve(time.size() + tag.size() + message.size() + 12);
  // For example "09:05:07.042 - Vosk/Social: ready".
  out.append(time).append(" - Vosk/").append(tag).append(": ").append(message);
  return out;
}

void VoskLog::Write(Level l, std::string_view tag, std::string_view message) {
  // Relies on the enum's order from Debug up to Error; a dropped line costs neither a clock call
  // nor formatting.
  if (l < level.load()) return;
  std::string time;
  {
    // Held while the clock runs, so a replacement clock must not log or set the clock itself: the
    // mutex is not recursive.
    std::lock_guard lock(clockMutex);
    time = lineClock ? lineClock() : WallClock();
  }
  const std::string line = Format(time, tag, message);
  switch (l) {
    case Level::Debug:
    // Debug and Info share one engine call, so they look alike in the output.
    case Level::Info: engine::Log::Info(line); break;
    case Level::Warning: engine::Log::Warning(line); break;
    case Level::Error: engine::Log::Error(line); break;
  }
}

void VoskLog::Debug(std::string_view tag, std::string_view message) { Write(Level::Debug, tag, message); }
void VoskLog::Info(std::string_view tag, std::string_view message) { Write(Level::Info, tag, message); }
void VoskLog::Warning(std::string_view tag, std::string_view message) { Write(Level::Warning, tag, message); }
void VoskLog::Error(std::string_view tag, std::string_view message) { Write(Level::Error, tag, message); }
