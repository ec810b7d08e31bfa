#pragma once
#include "engine/Registry.h"

/// Which edges of a floor get an invisible wall, and how high.
struct AutoAirWall {
  bool enabled = false;
  /// [Units: m]
  float airWallHeight = 1;
  bool top = true;     // far edge (+z)
  bool left = true;    // left edge (-x)
  bool right = true;   // right edge (+x)
  bool bottom = true;  // near edge (-z)

  static void Describe(engine::FieldList<AutoAirWall>& f) {
    f.Field("enabled", &AutoAirWall::enabled);
    f.Field("airWallHeight", &AutoAirWall::airWallHeight, engine::Limit::AboveTo(0, 1e4));
    f.Field("top", &AutoAirWall::top);
    f.Field("left", &AutoAirWall::left);
    f.Field("right", &AutoAirWall::right);
    f.Field("bottom", &AutoAirWall::bottom);
  }
};

namespace engine {
class Transform;
class GameObject;
}  // namespace engine

/// Raises the air walls of `settings` around the rectangle of `floor` (its world position, its
/// local scale's x and z as width and depth), as children of `parent` kept at world scale 1.
/// With `obstacles` each wall also carves the walkable surface.
void RaiseAirWalls(const AutoAirWall& settings, const engine::Transform& floor, engine::Transform& parent,
                   bool obstacles);
