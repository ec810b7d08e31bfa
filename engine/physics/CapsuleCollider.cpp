/*
 * Reads a capsule's fields from content and derives its world-unit geometry from the object's
 * scale. The setters store the value before calling ShapeChanged, so the world sees the new shape.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>

#include "engine/Transform.h"

namespace engine {

const std::vector<std::pair<std::string_view, CapsuleAxis>>& EnumNames<CapsuleAxis>::Names() {
  static const std::vector<std::pair<std::string_view, CapsuleAxis>> names{
      {"X", CapsuleAxis::X}, {"Y", CapsuleAxis::Y}, {"Z", CapsuleAxis::Z}};
  return names;
}

HERD_REGISTER_COMPONENT(CapsuleCollider);

void CapsuleCollider::Describe(FieldList<CapsuleCollider>& f) {
  f.Field("isTrigger", &CapsuleCollider::isTrigger_);
  f.Field("center", &CapsuleCollider::center_, Limit::Between(-1e4, 1e4));
  f.Field("radius", &CapsuleCollider::radius_, Limit::AboveTo(0, 1e4));
  f.Field("height", &CapsuleCollider::height_, Limit::Between(0, 1e4));
  f.Custom("direction", [](CapsuleCollider& c, const Json& j, LoadContext& ctx) {
    CapsuleAxis axis = CapsuleAxis::Y;
    FieldCodec<CapsuleAxis>::Read(j, axis, ctx);
    // GeometryAt indexes a three-component vector with this value, so only 0 to 2 will do.
    if (static_cast<int>(axis) < 0 || static_cast<int>(axis) > 2) ctx.Fail("expected a direction 0, 1 or 2 (X, Y or Z)");
    c.direction_ = axis;
  });
}

void CapsuleCollider::Radius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::Height(float height) {
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::Direction(CapsuleAxis axis) {
  const int a = static_cast<int>(axis);
  // An axis out of range becomes Y, which keeps that index valid.
  direction_ = a >= 0 && a <= 2 ? axis : CapsuleAxis::Y;
  ShapeChanged();
}

ColliderGeometry CapsuleCollider::GeometryAt(const glm::vec3& scale) const {
  const glm::vec3 a = glm::abs(scale);
  const int axis = static_cast<int>(direction_);
  ColliderGeometry g;
  g.kind = ColliderGeometry::Kind::Capsule;
  g.axis = axis;
  g.center = center_ * scale;
  // Modulo 3 picks the two axes across the capsule, 2 and 0 for Y. Radius 0.5 at scale (2, 1, 3)
  // gives 0.5 * 3 = 1.5.
  g.radius = std::abs(radius_) * std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
  // In the same example height 2 stays 2 along Y and is raised to 3, where the caps meet as a
  // sphere.
  g.height = std::max(std::abs(height_) * a[axis], 2.0f * g.radius);
  return g;
}

}  // namespace engine
