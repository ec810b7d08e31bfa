/*
 * Builds a Bezier path from child markers when the component is created. Build settles the holder
 * and collects the children, then BuildPath turns their positions into the path, so markers moved
 * later do not change it.
 */
#include "runner/PathBuilder.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/path/PathHolder.h"
#include "engine/path/PathSpaceNames.h"

void PathBuilder::Describe(engine::FieldList<PathBuilder>& f) {
  f.Field("pathCreator", &PathBuilder::pathCreator);
  f.Field("angle", &PathBuilder::angle, engine::Limit::Between(-360, 360));
  f.Field("isClose", &PathBuilder::isClose);
  f.Field("pathSpace", &PathBuilder::pathSpace);
}
HERD_REGISTER_COMPONENT(PathBuilder);

void PathBuilder::OnCreate() { Build(); }

void PathBuilder::Build() {
  if (!pathCreator) {
    // A holder set in the fields wins; otherwise one on this object is used, and one is added as a
    // last resort.
    engine::PathHolder* holder = GetComponent<engine::PathHolder>();
    if (!holder) holder = &gameObject().AddComponent<engine::PathHolder>();
    pathCreator = engine::Ref<engine::PathHolder>(*holder);
  }
  pathPoints.clear();
  for (size_t i = 0; i < transform().ChildCount(); ++i) pathPoints.emplace_back(transform().GetChild(i));
  BuildPath();
}

void PathBuilder::BuildPath() {
  std::vector<glm::vec3> anchors;
  anchors.reserve(pathPoints.size());
  for (const auto& point : pathPoints)
    if (point) anchors.push_back(point->Position());
  std::optional<engine::BezierPath> path = engine::BezierPath::FromAnchors(anchors, isClose, pathSpace);
  if (!path) {
    engine::Log::Warning(gameObject().Name() + ": PathBuilder has " + std::to_string(anchors.size()) +
                         " marker(s), a path needs two; the previous path stays");
    return;
  }
  // Set before the hand-over, since path is moved from on the next line.
  path->GlobalNormalsAngle(angle);
  pathCreator->Path(std::move(path));
}
