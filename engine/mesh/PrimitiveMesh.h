#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/mesh/MeshShape.h"

namespace engine {

struct MeshVertex {
  glm::vec3 Position;
  glm::vec3 Normal;  ///< unit length, pointing out of the solid
};

/// Triangles wound counter-clockwise seen from outside (from the side a Plane or Quad faces).
struct MeshData {
  std::vector<MeshVertex> Vertices;
  std::vector<std::uint32_t> Indices;
};

/// Builds the mesh of a primitive, with the sizes documented on MeshShape. `segments` is the
/// number of divisions around the Y axis of round shapes. [Limit: >= 3, clamped]
MeshData BuildPrimitiveMesh(MeshShape shape, int segments = 24);

}  // namespace engine
