/*
 * Builds navigation test scenes from game objects: each box or agent builder creates an object,
 * places it, adds one navigation component and returns a reference to it. Arena is put together
 * from the floor and obstacle builders. InsideBox works the other way round, testing a world point
 * against an existing obstacle.
 */
#include "nav/NavScene.h"

#include "engine/Transform.h"

namespace herd::test {

using engine::GameObject;

engine::NavFloor& NavScene::Floor(const glm::vec3& position, const glm::vec3& scale, int area,
                                  const std::string& name) {
  GameObject& go = GameObject::Create(name);
  go.transform().Position(position);
  go.transform().LocalScale(scale);
  auto& floor = go.AddComponent<engine::NavFloor>();
  floor.area = area;
  return floor;
}

engine::NavObstacle& NavScene::Obstacle(const glm::vec3& position, const glm::vec3& size, float yawDegrees,
                                        bool carve) {
  GameObject& go = GameObject::Create("AirWall");
  go.transform().Position(position);
  go.transform().EulerAngles({0, yawDegrees, 0});
  auto& obstacle = go.AddComponent<engine::NavObstacle>();
  obstacle.size = size;
  obstacle.center = {0, size.y * 0.5f, 0};
  obstacle.carve = carve;
  return obstacle;
}

engine::NavAgent& NavScene::Agent(const glm::vec3& position, const std::string& name) {
  GameObject& go = GameObject::Create(name);
  go.transform().Position(position);
  return go.AddComponent<engine::NavAgent>();
}

engine::NavFloor& NavScene::Arena(const glm::vec3& c, float width, float depth, float h) {
  engine::NavFloor& floor = Floor(c, {width, 1, depth});
  // With depth 6 this wall's centre is at z = 3.5 and its inner face at 3, on the floor's edge.
  // The extra 2 in width closes the corners that the side walls leave open.
  Obstacle({c.x, c.y, c.z + depth * 0.5f + 0.5f}, {width + 2, h, 1});
  Obstacle({c.x, c.y, c.z - 0.5f - depth * 0.5f}, {width + 2, h, 1});
  Obstacle({c.x - 0.5f - width * 0.5f, c.y, c.z}, {1, h, depth});
  Obstacle({c.x + width * 0.5f + 0.5f, c.y, c.z}, {1, h, depth});
  return floor;
}

bool InsideBox(const engine::NavObstacle& obstacle, const glm::vec3& point, float margin) {
  // Going into the obstacle's own space makes the test follow its yaw.
  const glm::vec3 local = obstacle.transform().InverseTransformPoint(point) - obstacle.center;
  const glm::vec3 half = obstacle.size * 0.5f + glm::vec3(margin);
  return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
}

}  // namespace herd::test
