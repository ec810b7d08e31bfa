#pragma once
#include "engine/Registry.h"
#include "engine/physics/Collider.h"

namespace engine {

/// A box around Center, Size long on each local axis.
class BoxCollider final : public Collider {
 public:
  /// [Units: m] [Limit: >= 0] Edge lengths before the object's scale.
  glm::vec3 Size() const { return size_; }
  void Size(const glm::vec3& size);

  ColliderGeometry GeometryAt(const glm::vec3& scale) const override;

  static void Describe(FieldList<BoxCollider>& f);

 private:
  glm::vec3 size_{1};
};

}  // namespace engine
