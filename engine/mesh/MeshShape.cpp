/*
 * Converts between MeshShape values and their content names through one table indexed by the
 * enumerator's value.
 */
#include "engine/mesh/MeshShape.h"

#include <array>

namespace engine {

namespace {
// Order must match the enumerators, since the index is cast both ways.
constexpr std::array<std::string_view, kMeshShapeCount> kNames{
    "Box", "Sphere", "Capsule", "Cylinder", "Cone", "Plane", "Quad"};
}

std::string_view MeshShapeName(MeshShape shape) {
  const auto index = static_cast<std::size_t>(shape);
  return index < kNames.size() ? kNames[index] : std::string_view{};
}

std::optional<MeshShape> MeshShapeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<MeshShape>(i);
  return std::nullopt;
}

}  // namespace engine
