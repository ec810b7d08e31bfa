/*
 * Derives cache keys: "a/../b.json" and "b.json" both give the path of b.json.
 */
#include "engine/AssetCache.h"

#include "engine/Content.h"

namespace engine {

std::string AssetCache::Key(const std::string& contentPath) {
  return Content::Resolve(contentPath).lexically_normal().string();
}

}  // namespace engine
