#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/path/BezierPath.h"

namespace engine {
class PathHolder;
}

/// Turns its object's direct children, in child order, into a Bezier path through their world
/// positions, assigned to a path holder (its own, added when missing), once the scene has been
/// created. With fewer than two markers the holder keeps the path it had and a warning names
/// the builder.
class PathBuilder : public engine::Component {
 public:
  static void Describe(engine::FieldList<PathBuilder>& f);
  engine::Ref<engine::PathHolder> PathCreator() const { return pathCreator; }
  const std::vector<engine::Ref<engine::Transform>>& PathPoints() const { return pathPoints; }

 protected:
  void OnCreate() override;

 private:
  friend struct PathBuilderFields;
  void Build();
  void BuildPath();

  engine::Ref<engine::PathHolder> pathCreator;
  /// [Units: degrees] The path's global normals angle.
  float angle = 90;
  bool isClose = false;
  engine::PathSpace pathSpace = engine::PathSpace::XYZ;
  std::vector<engine::Ref<engine::Transform>> pathPoints;
};
