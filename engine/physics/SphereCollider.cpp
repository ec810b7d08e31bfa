/*
 * Scales a sphere's centre and radius into the geometry that Sync compares with the last one to
 * notice a new shape.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>

#include "engine/Transform.h"

namespace engine {

HERD_REGISTER_COMPONENT(SphereCollider);

void SphereCollider::Describe(FieldList<SphereCollider>& f) {
  f.Field("isTrigger", &SphereCollider::isTrigger_);
  f.Field("center", &SphereCollider::center_, Limit::Between(-1e4, 1e4));
  f.Field("radius", &SphereCollider::radius_, Limit::AboveTo(0, 1e4));
}

void SphereCollider::Radius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

ColliderGeometry SphereCollider::GeometryAt(const glm::vec3& scale) const {
  const glm::vec3 a = glm::abs(scale);
  ColliderGeometry g;
  g.kind = ColliderGeometry::Kind::Sphere;
  // The scale keeps its sign here, so a mirrored axis flips the centre.
  g.center = center_ * scale;
  // Radius 0.5 at scale (1, -3, 2) gives 1.5.
  g.radius = std::abs(radius_) * std::max({a.x, a.y, a.z});
  return g;
}

}  // namespace engine
