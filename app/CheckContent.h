#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "app/Options.h"

namespace herd {

/// What check-content found in a content folder.
struct ContentReport {
  /// "<file>: <JSON path>: <what was expected>", in the order the files were checked.
  std::vector<std::string> problems;
  /// "4 scenes, 30 templates, ...".
  std::string summary;
};

/// Loads every piece of content of `contentDir` as the game does and reports each problem.
/// Never throws for bad content.
ContentReport CheckContentFolder(const std::filesystem::path& contentDir);

/// `herd check-content [--content-dir DIR]`: loads every piece of content and reports each
/// problem in the loader's "<file>: <JSON path>: <what was expected>" form. Returns the exit
/// code: 0 when there is none, 1 when there are problems, 2 for a bad command line.
int RunCheckContent(const Options& options);

}  // namespace herd
