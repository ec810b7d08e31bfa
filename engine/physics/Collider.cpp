/*
 * Ties a collider's lifetime and shape changes to the physics service, and derives its attached
 * body and world box from the transform. Enabling adds it to the service and disabling removes it;
 * in between, ShapeChanged asks for a refresh.
 */
#include "engine/physics/Collider.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/Application.h"
#include "engine/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"

namespace engine {

void Collider::IsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::Center(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  // Without a proxy the collider is not in the world, so there is nothing to refresh.
  if (!proxy_ || !Application::Exists()) return;
  if (Physics* physics = Application::Current().FindService<Physics>()) physics->Refresh(*this);
}

ColliderGeometry Collider::Geometry() const { return GeometryAt(transform().LossyScale()); }

PhysicsBody* Collider::AttachedBody() const {
  for (const Transform* t = &transform(); t; t = t->Parent())
    for (PhysicsBody* body : t->gameObject().GetComponents<PhysicsBody>())
      if (body->ActiveAndEnabled()) return body;
  return nullptr;
}

engine::Bounds Collider::WorldBounds() const {
  const ColliderGeometry g = Geometry();
  const Transform& t = transform();
  const glm::quat rotation = t.Rotation();
  const glm::vec3 center = t.Position() + rotation * g.center;
  const glm::mat3 turn = glm::mat3_cast(rotation);
  glm::mat3 absTurn;
  // Absolute rotation entries add up each axis' reach: a unit half-extent square turned 45 degrees
  // reaches 1.41.
  for (int c = 0; c < 3; ++c) absTurn[c] = glm::abs(turn[c]);
  glm::vec3 extents{0};
  switch (g.kind) {
    case ColliderGeometry::Kind::Box: extents = absTurn * g.halfExtents; break;
    case ColliderGeometry::Kind::Sphere: extents = glm::vec3(g.radius); break;
    case ColliderGeometry::Kind::Capsule: {
      const float halfSegment = g.height * 0.5f - g.radius;
      // Only the inner segment turns; the caps reach one radius every way. Height 4 and radius 1
      // upright give (1, 2, 1).
      extents = absTurn[g.axis] * halfSegment + glm::vec3(g.radius);
      break;
    }
  }
  return {center - extents, center + extents};
}

void Collider::OnEnabled() { Physics::Current().Add(*this); }

void Collider::OnDisabled() {
  // The application or its physics may already be gone when a collider is disabled.
  if (!Application::Exists()) return;
  if (Physics* physics = Application::Current().FindService<Physics>()) physics->Remove(*this);
}

}  // namespace engine
