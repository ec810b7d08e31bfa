/*
 * Draws a random point by blending three vertices of the current navigation triangulation, with no
 * projection back onto the surface.
 */
#include "toolkit/CommonPelmor.h"

#include "engine/Random.h"
#include "engine/nav/NavSurface.h"

// --- Navigation ---------------------------------------------------------------------------------

glm::vec3 CommonPelmor::RandomNavMeshPosition() {
  const engine::NavTriangulation& mesh = engine::NavSurface::Current().Triangulation();
  const int count = static_cast<int>(mesh.indices.size());
  // With no surface there is no range to draw from.
  if (count < 3) return glm::vec3(0);
  // With six indices the start is at most 3, so a + 2 reaches at most 5, the last entry.
  const int a = engine::Random::Range(0, count - 3);
  const auto vertex = [&](int i) { return mesh.vertices[static_cast<size_t>(mesh.indices[static_cast<size_t>(i)])]; };
  const float u = engine::Random::Value();
  const float w = engine::Random::Value();
  return glm::mix(glm::mix(vertex(a), vertex(a + 1), u), vertex(a + 2), w);
}
