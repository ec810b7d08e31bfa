#pragma once
#include "engine/Registry.h"
#include "engine/physics/Collider.h"

namespace engine {

/// A sphere around Center. A non-uniform scale uses its largest axis.
class SphereCollider final : public Collider {
 public:
  /// [Units: m] [Limit: >= 0]
  float Radius() const { return radius_; }
  void Radius(float radius);

  ColliderGeometry GeometryAt(const glm::vec3& scale) const override;

  static void Describe(FieldList<SphereCollider>& f);

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
