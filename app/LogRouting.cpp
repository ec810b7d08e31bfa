#include "app/LogRouting.h"

#include <cstdio>

#include "engine/Log.h"

namespace herd {

LogRouting::LogRouting(const Options& options, const std::filesystem::path& dataDir) {
  engine::Log::OpenFile((dataDir / "herd.log").string());
  if (options.verbose && !options.autoplay) return;  // the console sink shows everything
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
  engine::Log::ConsoleEnabled(true);
}

}  // namespace herd
