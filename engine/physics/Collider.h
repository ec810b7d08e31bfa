#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/physics/Bounds.h"

namespace engine {

class PhysicsBody;
class Physics;
namespace detail {
struct ColliderProxy;
}

/// The shape of a collider in world units (its object's lossy scale applied), placed in its
/// object's unscaled local frame.
struct ColliderGeometry {
  enum class Kind : uint8_t { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  /// Centre of the shape, scaled, in the object's local axes.
  glm::vec3 center{0};
  /// Box only.
  glm::vec3 halfExtents{0};
  /// Sphere and capsule.
  float radius = 0;
  /// Capsule only: whole height, end caps included (at least twice the radius).
  float height = 0;
  /// Capsule only: 0 X, 1 Y, 2 Z.
  int axis = 1;
  bool operator==(const ColliderGeometry&) const = default;
};

/// Base of the collision shapes. A collider takes part in physics while it is active and
/// enabled: it joins the world in OnEnabled and leaves it in OnDisabled, so a disabled collider
/// or one on an inactive object is never hit by rays and never reports contacts.
///
/// A solid collider belongs to its attached body (the PhysicsBody on its object or on the
/// nearest ancestor, see AttachedBody) and moves with it; without a body it is a fixed shape that
/// follows its transform. A trigger never pushes anything; when it starts to overlap another
/// collider both objects get OnTrigger once, and again only after they have separated.
class Collider : public Component {
 public:
  /// Whether this is a trigger volume (reports overlaps, no contact response).
  bool IsTrigger() const { return isTrigger_; }
  void IsTrigger(bool trigger);

  /// [Units: m] Centre of the shape in the object's local space (scaled by the object's scale).
  glm::vec3 Center() const { return center_; }
  void Center(const glm::vec3& center);

  /// The active and enabled PhysicsBody on this object or on the nearest ancestor that has one,
  /// or nullptr.
  PhysicsBody* AttachedBody() const;

  /// The shape as it is now, with the object's scale applied.
  ColliderGeometry Geometry() const;
  /// The shape with `lossyScale` (the object's Transform::LossyScale) applied.
  virtual ColliderGeometry GeometryAt(const glm::vec3& lossyScale) const = 0;
  /// The world-space box around the shape at the transform's current place.
  engine::Bounds WorldBounds() const;

 protected:
  Collider() = default;
  void OnEnabled() override;
  void OnDisabled() override;
  /// Subclasses call this after changing their dimensions, so the world sees the change at once.
  void ShapeChanged();

  glm::vec3 center_{0};
  bool isTrigger_ = false;

 private:
  friend class Physics;
  detail::ColliderProxy* proxy_ = nullptr;  // set while in the world; owned by Physics
};

}  // namespace engine
