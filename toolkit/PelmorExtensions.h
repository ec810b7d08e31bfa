#pragma once
#include <glm/glm.hpp>

#include "engine/Ref.h"

namespace engine {
class NavAgent;
class Transform;
}  // namespace engine

namespace Pelmor {

/// Extension operations of the toolkit: static members taking the extended value first.
/// Main thread only.
class PelmorExtensions {
 public:
  // --- Navigation -----------------------------------------------------------------------------

  /// A random walkable point near `trans`: a uniform point of the ball of `radius` around its
  /// position (engine::Random), moved to the nearest point of the first navigation area (mask 1)
  /// within `radius`; the zero vector when there is none.
  static glm::vec3 RandomNavmeshLocation(const engine::Transform& trans, float radius);
  /// The same pick around the agent's transform, also set as the agent's destination (the zero
  /// vector too). Never throws: any error, a missing agent included, gives the zero vector.
  static glm::vec3 RandomNavmeshLocation(engine::Ref<engine::NavAgent> agent, float radius);
};

}  // namespace Pelmor
