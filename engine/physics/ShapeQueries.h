#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Collider.h"

namespace engine {

/// A collider's shape placed in the world: `position` is the shape's centre (the geometry's own
/// `center` is not applied again).
struct PlacedShape {
  ColliderGeometry geometry;
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
};

/// Whether two shapes overlap or lie within `slop` of each other; touching counts as overlap.
/// Exact for every pair of boxes, spheres and capsules (`slop` widens boxes along their faces).
/// [Units: m] [Limit: slop >= 0]
bool ShapesOverlap(const PlacedShape& a, const PlacedShape& b, float slop = 0);

enum class Nearness { Apart, WithinSlop, Overlapping };
/// The two answers of ShapesOverlap, with and without `slop`, from one test where the shapes
/// allow it (all but two boxes): the same answers, at about the cost of one.
/// [Units: m] [Limit: slop >= 0]
Nearness ShapesNearness(const PlacedShape& a, const PlacedShape& b, float slop);

/// Where a ray first enters a shape, if within `maxDistance`: the distance along the unit
/// `direction` and the outward surface normal there. A ray starting inside the shape misses it.
bool RaycastShape(const PlacedShape& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                  float& distance, glm::vec3& normal);

}  // namespace engine
