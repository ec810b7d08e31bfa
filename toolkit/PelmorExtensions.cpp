#include "toolkit/PelmorExtensions.h"

#include <exception>
#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"

namespace Pelmor {

float PelmorExtensions::RandomBetween(glm::vec2 vec) { return engine::Random::Range(vec.x, vec.y); }

bool PelmorExtensions::CompareLayer(engine::LayerMask layermask, int layer) { return layermask.Contains(layer); }

bool PelmorExtensions::CompareLayer(engine::LayerMask layermask, const engine::Component& collider) {
  return CompareLayer(layermask, collider.gameObject().Layer());
}

bool PelmorExtensions::CompareLayer(engine::LayerMask layermask, const engine::Component* collider) {
  if (!collider) throw engine::NullReferenceError("CompareLayer of a missing collider");
  return CompareLayer(layermask, *collider);
}

engine::Transform& PelmorExtensions::Clear(engine::Transform& objs) {
  const size_t count = objs.ChildCount();
  for (size_t i = 0; i < count; ++i) engine::Destroy(objs.GetChild(i).gameObject());
  return objs;
}

glm::vec3 PelmorExtensions::GetBetweenPoint(const glm::vec3& start, const glm::vec3& end, float percent) {
  const glm::vec3 d = end - start;
  const float m = glm::length(d);
  if (m > 0.00001f) return start + d / m * (m * percent);
  return start;
}

// --- Navigation -------------------------------------------------------------------------------

glm::vec3 PelmorExtensions::RandomNavmeshLocation(const engine::Transform& trans, float radius) {
  const glm::vec3 around = engine::Random::InsideUnitSphere() * radius + trans.Position();
  constexpr int firstAreaOnly = 1;
  return engine::NavSurface::Current().SamplePosition(around, radius, firstAreaOnly).value_or(glm::vec3(0));
}

glm::vec3 PelmorExtensions::RandomNavmeshLocation(engine::Ref<engine::NavAgent> agent, float radius) {
  try {
    const glm::vec3 location = RandomNavmeshLocation(agent->transform(), radius);
    agent->Destination(location);
    return location;
  } catch (const std::exception&) {
    return glm::vec3(0);
  }
}

}  // namespace Pelmor
