/*
 * Surrounds a level's floor with invisible box walls when the level is created, and can give a new
 * material to its floor objects. Both components go through RaiseAirWalls, which places up to four
 * walls from the floor's position and scale.
 */
#include "puzzle/PuzzleLevel.h"

#include "engine/Transform.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/nav/NavObstacle.h"
#include "engine/physics/BoxCollider.h"

void PuzzleLevel::Describe(engine::FieldList<PuzzleLevel>& f) {
  f.Field("bornPlace", &PuzzleLevel::bornPlace);
  f.Field("floor", &PuzzleLevel::floor);
  f.Field("autoAirWall", &PuzzleLevel::autoAirWall);
}
HERD_REGISTER_COMPONENT(PuzzleLevel);

void AutoAirWallCreate::Describe(engine::FieldList<AutoAirWallCreate>& f) {
  f.Field("autoAirWall", &AutoAirWallCreate::autoAirWall);
}
HERD_REGISTER_COMPONENT(AutoAirWallCreate);

void ObstacleFence::Describe(engine::FieldList<ObstacleFence>& f) {
  f.Field("animal", &ObstacleFence::animal);
  f.Field("fence", &ObstacleFence::fence);
}
HERD_REGISTER_COMPONENT(ObstacleFence);

namespace {

void CreateWall(engine::Transform& parent, const glm::vec3& position, const glm::vec3& size, float height,
                bool obstacle) {
  engine::GameObject& wall = engine::GameObject::Create("AirWall");
  wall.transform().SetParent(&parent, true);
  wall.transform().Position(position);
  // Lifts the box by half its height so that it stands on the floor's level: height 4 covers 0 to
  // 4 above the wall's position.
  const glm::vec3 center(0, height * 0.5f, 0);
  auto& box = wall.AddComponent<engine::BoxCollider>();
  box.Center(center);
  box.Size(size);
  if (obstacle) {
    auto& nav = wall.AddComponent<engine::NavObstacle>();
    nav.center = center;
    nav.size = size;
  }
}

}  // namespace

// Reads the floor's local scale as its width and depth; rotation is not considered. For a floor at
// x 0 with scale.x 10, the right wall sits at 5.5 and, being 1 thick, its inner face meets the
// edge at 5. The top and bottom walls are 12 long, which closes the corners.
void RaiseAirWalls(const AutoAirWall& w, const engine::Transform& floor, engine::Transform& parent, bool obstacles) {
  if (!w.enabled) return;
  const glm::vec3 p = floor.Position();
  const glm::vec3 scale = floor.LocalScale();
  const float sx = scale.x, sz = scale.z, h = w.airWallHeight;
  if (w.top) CreateWall(parent, {p.x, p.y, p.z + sz * 0.5f + 0.5f}, {sx + 2, h, 1}, h, obstacles);
  if (w.bottom) CreateWall(parent, {p.x, p.y, p.z - 0.5f - sz * 0.5f}, {sx + 2, h, 1}, h, obstacles);
  if (w.left) CreateWall(parent, {p.x - 0.5f - sx * 0.5f, p.y, p.z}, {1, h, sz}, h, obstacles);
  if (w.right) CreateWall(parent, {p.x + sx * 0.5f + 0.5f, p.y, p.z}, {1, h, sz}, h, obstacles);
}

glm::vec3 PuzzleLevel::BornPosition() const { return bornPlace->Position(); }

void PuzzleLevel::OnCreate() {
  // Tested before floor is dereferenced, so only a level with walls enabled needs floor set.
  if (!autoAirWall.enabled) return;
  RaiseAirWalls(autoAirWall, *floor, transform(), true);
}

// Searches all depths below trans, not trans itself. It does not descend into an object named
// "Floor", so anything beneath one keeps its material.
void PuzzleLevel::CheckChild(engine::Transform& trans, const engine::Material& floor) {
  for (size_t i = 0; i < trans.ChildCount(); ++i) {
    engine::Transform& child = trans.GetChild(i);
    if (child.gameObject().Name() == "Floor") {
      if (auto* renderer = child.gameObject().GetComponent<engine::MeshRenderer>()) renderer->Apply(floor);
      continue;
    }
    CheckChild(child, floor);
  }
}

// The object serves as both floor and parent, and its walls get colliders but no navigation
// obstacles.
void AutoAirWallCreate::OnCreate() { RaiseAirWalls(autoAirWall, transform(), transform(), false); }
