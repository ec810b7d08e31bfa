#pragma once
#include <filesystem>

namespace herd {

/// Where `herd` reads its content when no --content-dir is given: the installed copy beside the
/// executable (<prefix>/share/herd/content for <prefix>/bin/herd) when there is one, else the
/// source tree's content folder the build was made from.
std::filesystem::path DefaultContentDir();

struct Options;
/// The content folder every command reads: --content-dir, else DefaultContentDir().
std::filesystem::path ContentDirOf(const Options& options);

}  // namespace herd
