#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Result.h"

namespace engine {

/// The files (not folders) of `folder` whose names match `pattern` ('*' any run of characters,
/// '?' one character, '[...]' a set, as the shell has them), in the folder alone or in all its
/// subfolders. Paths start with `folder`; each folder's files come in name order, before its
/// subfolders. Fails with one line naming the folder when it does not exist or cannot be read.
Result<std::vector<std::string>> GlobFiles(const std::filesystem::path& folder, const std::string& pattern,
                                           bool subfolders);

}  // namespace engine
