/*
 * Sends the log to herd.log and, unless the console is to show everything, replaces console output
 * with a sink for warnings and errors and points std::clog at the same file. The destructor undoes
 * these steps.
 */
#include "app/LogRouting.h"

#include <cstdio>
#include <iostream>

#include "engine/Log.h"

namespace herd {

LogRouting::LogRouting(const Options& options, const std::filesystem::path& dataDir) {
  const std::filesystem::path file = dataDir / "herd.log";
  engine::Log::OpenFile(file.string());
  if (options.verbose && !options.autoplay) return;  // the console shows everything
  // Opened for appending, so this second stream does not empty the file the log has just opened.
  clogFile_.open(file, std::ios::app);
  if (clogFile_) clogWas_ = std::clog.rdbuf(clogFile_.rdbuf());
  engine::Log::ConsoleEnabled(false);
  if (options.autoplay) {
    sink_ = engine::Log::AddSink([](const engine::LogLine& line) {
      if (line.level == engine::LogLevel::Info) return;
      std::fprintf(stderr, "%s: %s\n", line.level == engine::LogLevel::Error ? "error" : "warning",
                   engine::Log::RenderRichText(line.text, false).c_str());
    });
  } else {
    sink_ = engine::Log::AddSink([](const engine::LogLine& line) {
      if (line.level != engine::LogLevel::Info) engine::Log::WriteConsole(line);
    });
  }
}

LogRouting::~LogRouting() {
  if (sink_ >= 0) engine::Log::RemoveSink(sink_);
  // Must happen before `clogFile_` is destroyed, or std::clog would keep a buffer that is gone.
  if (clogWas_) std::clog.rdbuf(clogWas_);
  engine::Log::ConsoleEnabled(true);
}

}  // namespace herd
