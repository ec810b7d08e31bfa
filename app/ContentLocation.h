#pragma once
#include <filesystem>

namespace herd {

/// Where `herd` reads its content when no --content-dir is given: in the build tree, the source
/// tree's content folder the build was made from; anywhere else (installed, or copied), the
/// content beside the executable (<prefix>/share/herd/content for <prefix>/bin/herd).
std::filesystem::path DefaultContentDir();

struct Options;
/// The content folder every command reads: --content-dir, else DefaultContentDir().
std::filesystem::path ContentDirOf(const Options& options);

}  // namespace herd
