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
  if (ec) return HERD_CONTENT_DIR;
  // Only the program where the build made it reads the source tree; an installed or moved copy
  // reads the content installed beside it, never the build machine's sources.
  if (fs::equivalent(exe.parent_path(), HERD_BUILD_TREE, ec)) return HERD_CONTENT_DIR;
  return (exe.parent_path() / HERD_INSTALLED_CONTENT).lexically_normal();
}

std::filesystem::path ContentDirOf(const Options& options) {
  return options.contentDir.empty() ? DefaultContentDir() : std::filesystem::path(options.contentDir);
}

}  // namespace herd
