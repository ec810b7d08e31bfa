/*
 * Declares which box fields content can set and within what limits, and turns size and centre into
 * world-unit geometry for a given scale.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/Transform.h"

namespace engine {

HERD_REGISTER_COMPONENT(BoxCollider);

void BoxCollider::Describe(FieldList<BoxCollider>& f) {
  f.Field("isTrigger", &BoxCollider::isTrigger_);
  f.Field("center", &BoxCollider::center_, Limit::Between(-1e4, 1e4));
  f.Field("size", &BoxCollider::size_, Limit::Between(0, 1e4));
}

void BoxCollider::Size(const glm::vec3& size) {
  size_ = size;
  ShapeChanged();
}

ColliderGeometry BoxCollider::GeometryAt(const glm::vec3& scale) const {
  ColliderGeometry g;
  g.kind = ColliderGeometry::Kind::Box;
  g.center = center_ * scale;
  // A mirrored axis has a negative scale, so abs keeps the extent positive: size 2 at scale -3
  // gives 3.
  g.halfExtents = glm::abs(size_ * scale) * 0.5f;
  return g;
}

}  // namespace engine
