#pragma once
#include "engine/Registry.h"
#include "engine/physics/Collider.h"

namespace engine {

/// The local axis a capsule stands along.
enum class CapsuleAxis : int { X = 0, Y = 1, Z = 2 };

template <>
struct EnumNames<CapsuleAxis> {
  static const std::vector<std::pair<std::string_view, CapsuleAxis>>& Names();
};

/// A capsule around Center: a cylinder along Direction with half-sphere caps. The radius scales
/// with the larger of the two other axes' scales, the height with the direction axis' scale.
class CapsuleCollider final : public Collider {
 public:
  /// [Units: m] [Limit: >= 0]
  float Radius() const { return radius_; }
  void Radius(float radius);
  /// [Units: m] Whole height, caps included; never less than twice the radius in effect.
  float Height() const { return height_; }
  void Height(float height);
  CapsuleAxis Direction() const { return direction_; }
  void Direction(CapsuleAxis axis);

  ColliderGeometry GeometryAt(const glm::vec3& scale) const override;

  static void Describe(FieldList<CapsuleCollider>& f);

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  CapsuleAxis direction_ = CapsuleAxis::Y;
};

}  // namespace engine
