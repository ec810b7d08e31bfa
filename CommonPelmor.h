#pragma once
#include <glm/glm.hpp>

/// The toolkit's general static class. Main thread only.
class CommonPelmor {
 public:
  // --- Navigation -----------------------------------------------------------------------------

  /// A random point built from the walkable surface's triangulation: three consecutive entries
  /// of the index list from a random position (so they may span neighbouring triangles), then
  /// lerp(lerp(first, second, u), third, w) with u, w random values in [0, 1] (engine::Random).
  /// The zero vector when the surface has fewer than three indices.
  static glm::vec3 RandomNavMeshPosition();
};
