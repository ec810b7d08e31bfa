#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

/// The primitive meshes the renderer draws, all centred at the origin with Y up:
/// - Box: 1 x 1 x 1.
/// - Sphere: diameter 1.
/// - Capsule: height 2 end to end, radius 0.5, along Y (a CapsuleCollider of height 2 and
///   radius 0.5 fits it exactly).
/// - Cylinder: height 2, radius 0.5, along Y.
/// - Cone: height 1, base radius 0.5, apex towards +Y.
/// - Plane: 1 x 1 in XZ, facing +Y (floors).
/// - Quad: 1 x 1 in XY, facing +Z (signs, billboards).
/// Plane and Quad are one-sided.
enum class MeshShape : std::uint8_t { Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad };

inline constexpr int kMeshShapeCount = 7;

/// The name content files use: "Box", "Sphere", "Capsule", "Cylinder", "Cone", "Plane", "Quad".
std::string_view MeshShapeName(MeshShape shape);
/// Nothing for an unknown name (names are case-sensitive).
std::optional<MeshShape> MeshShapeFromName(std::string_view name);

}  // namespace engine
