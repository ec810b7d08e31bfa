/*
 * Answers with an empty path, since nothing is built in.
 */
#include "engine/platform/Content.h"

namespace engine::platform {

std::filesystem::path BuiltInContentDir() { return {}; }

}  // namespace engine::platform
