#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/GameObject.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavObstacle.h"

namespace herd::test {

/// Builders for navigation scenes in the active scene: floors are unit boxes scaled to size (as
/// the arena's floor is), obstacles are boxes placed like the arena's air walls.
struct NavScene {
  /// A floor whose top face is at position.y + scale.y / 2.
  static engine::NavFloor& Floor(const glm::vec3& position, const glm::vec3& scale, int area = 0,
                                 const std::string& name = "Floor");
  /// A box obstacle standing at `position`: its box has `size` and is centred `size.y / 2` above it.
  static engine::NavObstacle& Obstacle(const glm::vec3& position, const glm::vec3& size, float yawDegrees = 0,
                                       bool carve = true);
  static engine::NavAgent& Agent(const glm::vec3& position, const std::string& name = "Agent");
  /// A floor of width x depth centred at `center` (top face at center.y + 0.5) fenced by the four
  /// arena walls: 1 unit thick, `wallHeight` high, just outside the floor's edges.
  static engine::NavFloor& Arena(const glm::vec3& center, float width, float depth, float wallHeight = 1.0f);
};

/// Whether `point` lies inside the obstacle's box, grown by `margin` on every side.
bool InsideBox(const engine::NavObstacle& obstacle, const glm::vec3& point, float margin = 0);

}  // namespace herd::test
