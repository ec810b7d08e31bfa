/*
 * Picks a random navigable point near a transform and can send an agent there. The agent overload
 * builds on the transform one and turns a thrown std::exception into the zero vector.
 */
#include "toolkit/PelmorExtensions.h"

#include <exception>

#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"

namespace Pelmor {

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
    // The zero vector also stands for a search that found nothing, so callers cannot tell the two
    // cases apart.
    return glm::vec3(0);
  }
}

}  // namespace Pelmor
