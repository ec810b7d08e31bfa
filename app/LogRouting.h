#pragma once
#include <filesystem>
#include <fstream>
#include <streambuf>

#include "app/Options.h"

namespace herd {

/// Where the log's lines go for one run of the executable, while it lives: every line, raw,
/// to "herd.log" in the data folder; to the console warnings and errors only, unless
/// `--verbose` asks for the diagnostic lines too. Autoplay keeps stdout for its report, so its
/// warnings and errors go to stderr as "warning: ..." and "error: ..." whatever the flag. The
/// few diagnostic lines written to std::clog go to the same file unless `--verbose`.
class LogRouting {
 public:
  LogRouting(const Options& options, const std::filesystem::path& dataDir);
  ~LogRouting();
  LogRouting(const LogRouting&) = delete;
  LogRouting& operator=(const LogRouting&) = delete;

 private:
  int sink_ = -1;
  std::ofstream clogFile_;
  std::streambuf* clogWas_ = nullptr;
};

}  // namespace herd
