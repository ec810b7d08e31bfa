/*
 * Delivers each logged line to the console, an optional file and the registered sinks, all kept in
 * one process-wide state behind a mutex. Write appends to the file while it holds the lock, but
 * prints and calls the sinks after letting it go, working from copies, so a sink may itself log or
 * change the sink list. LogCapture is built from the same calls: it switches the console off and
 * records lines through a sink of its own.
 */
#include "engine/Log.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, LogSink>> sinks;
  int nextId = 1;
  bool console = true;
  std::unique_ptr<std::ofstream> file;
  std::string filePath;
  std::uintmax_t fileBytes = 0;
};

/// Moves a full log file aside as "<path>.1" (the one before goes) and opens a fresh one.
std::unique_ptr<std::ofstream> Rotated(const std::string& path) {
  std::error_code ec;
  // A failed rename is ignored: the truncating open below empties the file either way, so the size
  // limit still holds.
  std::filesystem::rename(path, path + ".1", ec);
  return std::make_unique<std::ofstream>(path, std::ios::trunc);
}

LogState& State() {
  static LogState state;
  return state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "";
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
  }
  return "";
}

}  // namespace

void Log::WriteConsole(const LogLine& line) {
  FILE* out = line.level == LogLevel::Info ? stdout : stderr;
  static const bool stdoutTty = isatty(fileno(stdout));
  static const bool stderrTty = isatty(fileno(stderr));
  const bool tty = out == stdout ? stdoutTty : stderrTty;
  std::string text = RenderRichText(line.text, tty);
  std::fprintf(out, "%s%s\n", Prefix(line.level), text.c_str());
  // Flushed per line, since stdout is block-buffered when it goes to a pipe or file and lines
  // would show late.
  std::fflush(out);
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

namespace {

/// What one Write needs besides its text: the line handed to sinks and the sinks called outside
/// the lock. The outermost Write of a thread reuses one kept for the thread, so a line logged in
/// a frame allocates nothing once they have grown; a sink that logs gets fresh ones.
struct WriteBuffers {
  LogLine line;
  std::vector<LogSink> sinks;
};

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  thread_local WriteBuffers kept;
  thread_local int depth = 0;
  WriteBuffers nested;
  // Read before `entered` raises the depth: the outermost call sees 0 and takes `kept`, while a
  // call made from a sink sees 1 and takes `nested`, because the outer call is still looping over
  // `kept`.
  WriteBuffers& buffers = depth == 0 ? kept : nested;
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    // Runs even when a sink throws; otherwise the thread would count as nested from then on.
    ~Depth() { --depth; }
  } entered(depth);
  LogLine& line = buffers.line;
  line.level = level;
  line.text.assign(text);
  std::vector<LogSink>& sinks = buffers.sinks;
  sinks.clear();
  bool console;
  {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    console = s.console;
    // Copies, so a sink that adds or removes sinks affects the next line and not the loop below.
    for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    if (s.file) {
      // Checked before the line is added, so a file may pass the limit by one line: at 1048570
      // bytes a 100-byte line still goes in, and the next one rotates.
      if (s.fileBytes >= Log::kFileLimit) {
        s.file = Rotated(s.filePath);
        s.fileBytes = 0;
      }
      const std::string_view prefix = Prefix(level);
      *s.file << prefix << line.text << '\n';
      s.file->flush();
      s.fileBytes += prefix.size() + line.text.size() + 1;
    }
  }
  if (console) WriteConsole(line);
  for (auto& sink : sinks) sink(line);
  sinks.clear();  // a sink's captures go now, not at the thread's next line
}

int Log::AddSink(LogSink sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // Ids start at 1 and are not handed out twice, so an unknown or already removed id matches
  // nothing.
  std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void Log::ConsoleEnabled(bool enabled) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.console = enabled;
}

bool Log::OpenFile(const std::string& path) {
  std::error_code ec;
  std::uintmax_t bytes = std::filesystem::file_size(path, ec);
  if (ec) bytes = 0;
  auto file = bytes >= kFileLimit ? Rotated(path) : std::make_unique<std::ofstream>(path, std::ios::app);
  // Returning before the shared state is touched leaves an earlier log file in use.
  if (!*file) return false;
  if (bytes >= kFileLimit) bytes = 0;
  // The wall clock only dates the run in the file; nothing the game does reads it.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char header[64];
  const size_t length = std::strftime(header, sizeof header, "---- herd started %Y-%m-%d %H:%M:%S UTC ----\n", &utc);
  *file << std::string_view(header, length);
  file->flush();
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.file = std::move(file);
  s.filePath = path;
  // The header is 47 bytes for a four-digit year, so a file found with 1000 bytes starts at 1047.
  s.fileBytes = bytes + length;
  return true;
}

std::string Log::RenderRichText(std::string_view text, bool ansi) {
  static constexpr std::string_view open = "<color=#";
  static constexpr std::string_view close = "</color>";
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // The 7 is six hex digits and '>'. The length test comes before the index; a malformed opening
    // tag is copied as plain text.
    if (text.compare(i, open.size(), open) == 0 && i + open.size() + 7 <= text.size() &&
        text[i + open.size() + 6] == '>') {
      std::string_view hex = text.substr(i + open.size(), 6);
      if (std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        if (ansi) {
          unsigned rgb = static_cast<unsigned>(std::stoul(std::string(hex), nullptr, 16));
          char buf[32];
          // For example FF8000 becomes 255;128;0.
          std::snprintf(buf, sizeof buf, "\x1b[38;2;%u;%u;%um", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
          out += buf;
        }
        i += open.size() + 7;
        continue;
      }
    }
    if (text.compare(i, close.size(), close) == 0) {
      if (ansi) out += "\x1b[0m";
      i += close.size();
      continue;
    }
    out += text[i++];
  }
  return out;
}

LogCapture::LogCapture() {
  {
    // The inner scope drops the lock before ConsoleEnabled and AddSink, which take the same
    // non-recursive mutex.
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    consoleWasOn_ = s.console;
  }
  Log::ConsoleEnabled(false);
  sinkId_ = Log::AddSink([this](const LogLine& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() {
  Log::RemoveSink(sinkId_);
  // Puts back what the constructor found, so an inner capture leaves the console off for the outer
  // one; captures must end in reverse order.
  Log::ConsoleEnabled(consoleWasOn_);
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (const auto& l : lines_) out.push_back(l.text);
  return out;
}

bool LogCapture::Contains(std::string_view text) const {
  // Matches a line's whole text, not a part of it.
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; });
}

}  // namespace engine
