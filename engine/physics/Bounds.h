#pragma once
#include <glm/glm.hpp>

namespace engine {

/// An axis-aligned box in world space.
struct Bounds {
  glm::vec3 min{0};
  glm::vec3 max{0};

  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Size() const { return max - min; }
  glm::vec3 Extents() const { return (max - min) * 0.5f; }
  /// Inclusive of the faces.
  bool Contains(const glm::vec3& p) const {
    return glm::all(glm::greaterThanEqual(p, min)) && glm::all(glm::lessThanEqual(p, max));
  }
  bool Intersects(const Bounds& o) const {
    return glm::all(glm::lessThanEqual(min, o.max)) && glm::all(glm::lessThanEqual(o.min, max));
  }
};

}  // namespace engine
