/*
 * Ignores the handle: no commit hook is installed on it.
 */
#include "engine/platform/Storage.h"

namespace engine::platform {

void KeepCommits(sqlite3*) {}

}  // namespace engine::platform
