/*
 * Keeps a rigid body's settings and velocities and hands changes made through the setters to
 * Physics while the body is in the world. proxy_ decides the route: while it is set, velocity
 * reads and writes reach Physics and SettingsChanged asks for a refresh; otherwise the stored
 * fields alone hold the state. OnEnabled and OnDisabled add and remove the body. Loading through
 * Describe fails on out-of-range numbers, where the setters clamp or mask them.
 */
#include "engine/physics/PhysicsBody.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/physics/Physics.h"

namespace engine {

const std::vector<std::pair<std::string_view, BodyConstraints>>& EnumNames<BodyConstraints>::Names() {
  static const std::vector<std::pair<std::string_view, BodyConstraints>> names{
      {"None", BodyConstraints::None},
      {"FreezePositionX", BodyConstraints::FreezePositionX},
      {"FreezePositionY", BodyConstraints::FreezePositionY},
      {"FreezePositionZ", BodyConstraints::FreezePositionZ},
      {"FreezeRotationX", BodyConstraints::FreezeRotationX},
      {"FreezeRotationY", BodyConstraints::FreezeRotationY},
      {"FreezeRotationZ", BodyConstraints::FreezeRotationZ},
      {"FreezePosition", BodyConstraints::FreezePosition},
      {"FreezeRotation", BodyConstraints::FreezeRotation},
      {"FreezeAll", BodyConstraints::FreezeAll}};
  return names;
}

HERD_REGISTER_COMPONENT(PhysicsBody);

void PhysicsBody::Describe(FieldList<PhysicsBody>& f) {
  f.Field("isKinematic", &PhysicsBody::isKinematic_);
  f.Field("useGravity", &PhysicsBody::useGravity_);
  f.Custom("mass", [](PhysicsBody& b, const Json& j, LoadContext& ctx) {
    FieldCodec<float>::Read(j, b.mass_, ctx);
    // Negated so that NaN fails too; a plain test for mass <= 0 would let it through.
    if (!(b.mass_ > 0)) ctx.Fail("expected a mass above 0");
  });
  f.Custom("drag", [](PhysicsBody& b, const Json& j, LoadContext& ctx) {
    FieldCodec<float>::Read(j, b.drag_, ctx);
    if (!(b.drag_ >= 0)) ctx.Fail("expected a drag of 0 or more");
  });
  f.Custom("angularDrag", [](PhysicsBody& b, const Json& j, LoadContext& ctx) {
    FieldCodec<float>::Read(j, b.angularDrag_, ctx);
    if (!(b.angularDrag_ >= 0)) ctx.Fail("expected an angular drag of 0 or more");
  });
  // An integer bit set, one name, or an array of names.
  f.Custom("constraints", [](PhysicsBody& b, const Json& j, LoadContext& ctx) {
    // Collected in a local and stored at the end; an empty array leaves it None.
    BodyConstraints value = BodyConstraints::None;
    if (j.is_array()) {
      for (size_t i = 0; i < j.size(); ++i) {
        auto guard = ctx.Index(i);
        // Inside an array only names count, so [2] fails although a lone 2 is accepted.
        if (!j[i].is_string()) detail::FailType(j[i], ctx, "a constraint name");
        BodyConstraints one = BodyConstraints::None;
        FieldCodec<BodyConstraints>::Read(j[i], one, ctx);
        // Names add up: FreezePositionX (2) and FreezeRotationY (32) give 34.
        value = value | one;
      }
    } else {
      FieldCodec<BodyConstraints>::Read(j, value, ctx);
    }
    // Bit 0 belongs to no axis, so 1 fails, as does 128; 126 is the sum of 2 to 64.
    if (static_cast<uint32_t>(value) & ~static_cast<uint32_t>(BodyConstraints::FreezeAll))
      ctx.Fail("expected constraint bits within FreezeAll (126)");
    b.constraints_ = value;
  });
}

namespace {
// Zeroes each component whose flag is set in c: (3, -2, 1) with only y frozen becomes (3, 0, 1).
glm::vec3 WithoutFrozen(glm::vec3 v, BodyConstraints c, BodyConstraints x, BodyConstraints y, BodyConstraints z) {
  if (HasAll(c, x)) v.x = 0;
  if (HasAll(c, y)) v.y = 0;
  if (HasAll(c, z)) v.z = 0;
  return v;
}
}  // namespace

// Without a proxy there is nothing to refresh, and the fields keep the new values. Looking Physics
// up by pointer lets a missing service pass quietly.
void PhysicsBody::SettingsChanged() {
  if (!proxy_ || !Application::Exists()) return;
  if (Physics* physics = Application::Current().FindService<Physics>()) physics->Refresh(*this);
}

void PhysicsBody::IsKinematic(bool kinematic) {
  isKinematic_ = kinematic;
  SettingsChanged();
}

void PhysicsBody::UseGravity(bool gravity) {
  useGravity_ = gravity;
  SettingsChanged();
}

void PhysicsBody::Mass(float mass) {
  // Keeps the mass above zero: 0 or a negative number becomes 1e-6.
  mass_ = std::max(mass, 1e-6f);
  SettingsChanged();
}

void PhysicsBody::Drag(float drag) {
  drag_ = std::max(drag, 0.0f);
  SettingsChanged();
}

void PhysicsBody::AngularDrag(float drag) {
  angularDrag_ = std::max(drag, 0.0f);
  SettingsChanged();
}

void PhysicsBody::Constraints(BodyConstraints constraints) {
  // Must be stored before the velocities are written back below, since those setters filter by
  // constraints_. Bits outside FreezeAll are dropped here.
  constraints_ = constraints & BodyConstraints::FreezeAll;
  // A newly frozen axis stops at once, as it would under a constraint.
  Velocity(Velocity());
  AngularVelocity(AngularVelocity());
  SettingsChanged();
}

glm::vec3 PhysicsBody::Velocity() const {
  if (proxy_) return Physics::BodyVelocity(*this);
  return velocity_;
}

void PhysicsBody::Velocity(const glm::vec3& velocity) {
  // The filtered value is stored even while a proxy exists, and the same value goes to Physics.
  velocity_ = WithoutFrozen(velocity, constraints_, BodyConstraints::FreezePositionX, BodyConstraints::FreezePositionY,
                            BodyConstraints::FreezePositionZ);
  if (proxy_) Physics::BodyVelocity(*this, velocity_);
}

glm::vec3 PhysicsBody::AngularVelocity() const {
  if (proxy_) return Physics::BodyAngularVelocity(*this);
  return angularVelocity_;
}

void PhysicsBody::AngularVelocity(const glm::vec3& velocity) {
  angularVelocity_ = WithoutFrozen(velocity, constraints_, BodyConstraints::FreezeRotationX,
                                   BodyConstraints::FreezeRotationY, BodyConstraints::FreezeRotationZ);
  if (proxy_) Physics::BodyAngularVelocity(*this, angularVelocity_);
}

void PhysicsBody::OnEnabled() { Physics::Current().Add(*this); }

// Can run while the application or its Physics is already gone, so both are checked before
// removal.
void PhysicsBody::OnDisabled() {
  if (!Application::Exists()) return;
  if (Physics* physics = Application::Current().FindService<Physics>()) physics->Remove(*this);
}

}  // namespace engine
