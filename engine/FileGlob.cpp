/*
 * Lists a folder's files by shell pattern. GlobFiles checks the folder and starts Walk, which
 * calls itself for each subfolder and appends to one shared vector. A level is listed in full and
 * sorted before matching, since directory iteration has no defined order. One error_code serves
 * the whole descent, and a failed listing at any depth discards the paths gathered so far.
 */
#include "engine/FileGlob.h"

#include <fnmatch.h>

#include <algorithm>

namespace engine {
namespace {

bool Walk(const std::filesystem::path& folder, const std::string& pattern, bool subfolders,
          std::vector<std::string>& out, std::error_code& ec) {
  std::vector<std::filesystem::path> files, folders;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) folders.push_back(it->path());
    else if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (ec) return false;
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  // Only the last path component is matched. With flags 0, '*' also matches names that begin with
  // a dot.
  for (const auto& file : files)
    if (::fnmatch(pattern.c_str(), file.filename().c_str(), 0) == 0) out.push_back(file.string());
  if (subfolders)
    for (const auto& sub : folders)
      if (!Walk(sub, pattern, subfolders, out, ec)) return false;
  return true;
}

}  // namespace

Result<std::vector<std::string>> GlobFiles(const std::filesystem::path& folder, const std::string& pattern,
                                           bool subfolders) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return Failure{folder.string() + ": no such folder"};
  std::vector<std::string> out;
  if (!Walk(folder, pattern, subfolders, out, ec)) return Failure{folder.string() + ": cannot list: " + ec.message()};
  return out;
}

}  // namespace engine
