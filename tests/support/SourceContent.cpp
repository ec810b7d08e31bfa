#include "engine/Application.h"

// The suite, the benchmarks and the fuzz targets read the source tree's content unless a test
// names another folder (this file is built into each of them).
[[maybe_unused]] static const bool sourceContentSet = [] {
  engine::SetDefaultContentDir(HERD_CONTENT_DIR);
  return true;
}();
