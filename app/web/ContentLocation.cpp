#include "app/ContentLocation.h"

namespace herd {

// The page has its content preloaded at /content; the node program reads the source tree's,
// through node's file system. Each program is built with its own.
std::filesystem::path DefaultContentDir() { return HERD_WEB_CONTENT_DIR; }

}  // namespace herd
