#pragma once
#include <glm/glm.hpp>

#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {

class Collider;

/// One contact as seen from one of the two colliders: what it touches and where.
struct Collision {
  /// The other collider and its object; empty once destroyed.
  Ref<Collider> collider;
  Ref<GameObject> gameObject;
  /// [Units: m] World position of the deepest contact point.
  glm::vec3 point{0};
  /// World direction from the other collider towards this one.
  glm::vec3 normal{0};
  /// [Units: m] Penetration depth (> 0 when overlapping).
  float depth = 0;
};

/// The result of a ray cast.
struct RaycastHit {
  Ref<Collider> collider;
  /// [Units: m] World position of the hit.
  glm::vec3 point{0};
  /// Surface normal at the hit, world space, unit length.
  glm::vec3 normal{0};
  /// [Units: m] From the ray's origin to the hit.
  float distance = 0;
};

}  // namespace engine
