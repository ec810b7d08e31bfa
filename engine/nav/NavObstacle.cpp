/*
 * Keeps a box obstacle listed with the navigation surface while enabled; the surface rebuilds when
 * a carving box's world corners drift from those last built.
 */
#include "engine/nav/NavObstacle.h"

#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/nav/NavSurface.h"

namespace engine {

std::array<glm::vec3, 8> NavObstacle::Corners() const {
  const glm::mat4 toWorld = transform().LocalToWorld();
  const glm::vec3 h = size * 0.5f;
  std::array<glm::vec3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the x, y and z signs, so i = 5 gives (+x, -y, +z); MovedBeyond
    // compares corners by index, so keep this order stable.
    const glm::vec3 local = center + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    corners[static_cast<size_t>(i)] = glm::vec3(toWorld * glm::vec4(local, 1));
  }
  return corners;
}

void NavObstacle::OnEnabled() { NavSurface::Current().AddObstacle(*this); }

void NavObstacle::OnDisabled() {
  // Without a surface there is no list to leave, so null is skipped.
  if (auto* surface = Application::Current().FindService<NavSurface>()) surface->RemoveObstacle(*this);
}

void NavObstacle::Describe(FieldList<NavObstacle>& f) {
  f.Field("center", &NavObstacle::center, Limit::Between(-1e4, 1e4));
  f.Field("size", &NavObstacle::size, Limit::Between(0, 1e4));
  f.Field("carve", &NavObstacle::carve);
}
HERD_REGISTER_COMPONENT(NavObstacle);

}  // namespace engine
