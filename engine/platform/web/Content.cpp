#include "engine/platform/Content.h"

#include <emscripten.h>

namespace engine::platform {
namespace {

EM_JS(int, RunsInNode, (), { return typeof process === "object" && !!process.versions && !!process.versions.node; });

}  // namespace

// The page and the node program link the same objects; which one runs is known only then.
std::filesystem::path BuiltInContentDir() { return RunsInNode() ? HERD_NODE_CONTENT_DIR : "/content"; }

}  // namespace engine::platform
