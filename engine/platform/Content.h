#pragma once
#include <filesystem>

namespace engine::platform {

/// Where a web build's content is: preloaded at /content in a page, the source tree's folder
/// (named when it was built) for the node program. Empty natively, where the program looks for
/// it beside itself.
std::filesystem::path BuiltInContentDir();

}  // namespace engine::platform
