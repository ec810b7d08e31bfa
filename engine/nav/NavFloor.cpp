/*
 * Finds the world corners of a box's walkable face and registers the floor with the navigation
 * surface while it is enabled.
 */
#include "engine/nav/NavFloor.h"

#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/nav/NavSurface.h"

namespace engine {

std::array<glm::vec3, 4> NavFloor::WalkableFace() const {
  const glm::mat4 toWorld = transform().LocalToWorld();
  const glm::vec3 h = size * 0.5f;
  auto corner = [&](float x, float y, float z) { return glm::vec3(toWorld * glm::vec4(center + glm::vec3(x, y, z), 1)); };
  // With w = 0 the translation drops out, and the sign of y tells whether the box is upside down.
  // If it is, the local bottom face is the one on top.
  const glm::vec3 up = glm::vec3(toWorld * glm::vec4(0, 1, 0, 0));
  const float y = up.y >= 0 ? h.y : -h.y;
  // The corners run round the edge, so neighbours in the array share a side.
  return {corner(-h.x, y, -h.z), corner(-h.x, y, h.z), corner(h.x, y, h.z), corner(h.x, y, -h.z)};
}

void NavFloor::OnEnabled() { NavSurface::Current().AddFloor(*this); }

void NavFloor::OnDisabled() {
  if (auto* surface = Application::Current().FindService<NavSurface>()) surface->RemoveFloor(*this);
}

void NavFloor::Describe(FieldList<NavFloor>& f) {
  f.Field("center", &NavFloor::center, Limit::Between(-1e4, 1e4));
  f.Field("size", &NavFloor::size, Limit::Between(0, 1e4));
  f.Field("area", &NavFloor::area, Limit::Between(0, 15));
}
HERD_REGISTER_COMPONENT(NavFloor);

}  // namespace engine
