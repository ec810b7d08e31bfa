#include "app/ContentLocation.h"

#include <system_error>

#include "app/Options.h"

namespace herd {

std::filesystem::path DefaultContentDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Linux names the running executable here, whatever the working folder or the name it was
  // started by.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = (exe.parent_path() / HERD_INSTALLED_CONTENT).lexically_normal();
    if (fs::is_regular_file(installed / "build.json", ec)) return installed;
  }
  return HERD_CONTENT_DIR;
}

std::filesystem::path ContentDirOf(const Options& options) {
  return options.contentDir.empty() ? DefaultContentDir() : std::filesystem::path(options.contentDir);
}

}  // namespace herd
