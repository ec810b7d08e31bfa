/*
 * Stores the new path before raising pathChanged, so listeners read it.
 */
#include "engine/path/PathHolder.h"

namespace engine {

HERD_REGISTER_COMPONENT(PathHolder);

void PathHolder::Path(std::optional<BezierPath> path) {
  path_ = std::move(path);
  pathChanged.Raise(*this);
}

}  // namespace engine
