#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Registry.h"

namespace engine {

namespace detail {
struct BodyProxy;
}

/// Axes a body may not move along or turn about, as a bit set.
enum class BodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};

constexpr BodyConstraints operator|(BodyConstraints a, BodyConstraints b) {
  return static_cast<BodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr BodyConstraints operator&(BodyConstraints a, BodyConstraints b) {
  return static_cast<BodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr BodyConstraints operator~(BodyConstraints a) {
  return static_cast<BodyConstraints>(~static_cast<uint32_t>(a) & static_cast<uint32_t>(BodyConstraints::FreezeAll));
}
/// Whether every bit of `flags` is set in `set`.
constexpr bool HasAll(BodyConstraints set, BodyConstraints flags) { return (set & flags) == flags; }

template <>
struct EnumNames<BodyConstraints> {
  static const std::vector<std::pair<std::string_view, BodyConstraints>>& Names();
};

/// Makes its object a rigid body. The colliders of the object and of its descendants (up to the
/// next body) are its shape.
///
/// A dynamic body (not kinematic) falls under the world's gravity when UseGravity is on, is
/// stopped by other solid colliders, and writes its pose back to its transform after each
/// physics step; moving its transform by code moves the body there (velocity kept). A kinematic
/// body follows its transform and pushes dynamic bodies without being pushed.
/// Settings may be changed at any time, also while the body is not in the world.
class PhysicsBody final : public Component {
 public:
  bool IsKinematic() const { return isKinematic_; }
  void IsKinematic(bool kinematic);
  bool UseGravity() const { return useGravity_; }
  void UseGravity(bool gravity);

  /// [Units: m/s] Of a dynamic body as simulated; writes are kept for the next step (frozen axes
  /// read and write as zero). A kinematic body's velocity follows from its motion.
  glm::vec3 Velocity() const;
  void Velocity(const glm::vec3& velocity);
  /// [Units: rad/s]
  glm::vec3 AngularVelocity() const;
  void AngularVelocity(const glm::vec3& velocity);

  /// [Units: kg] [Limit: > 0]
  float Mass() const { return mass_; }
  void Mass(float mass);
  /// [Units: 1/s] [Limit: >= 0] Velocity decays as e^(-drag * t).
  float Drag() const { return drag_; }
  void Drag(float drag);
  /// [Units: 1/s] [Limit: >= 0]
  float AngularDrag() const { return angularDrag_; }
  void AngularDrag(float drag);

  BodyConstraints Constraints() const { return constraints_; }
  void Constraints(BodyConstraints constraints);

  static void Describe(FieldList<PhysicsBody>& f);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class Physics;
  void SettingsChanged();

  bool isKinematic_ = false;
  bool useGravity_ = true;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  BodyConstraints constraints_ = BodyConstraints::None;
  glm::vec3 velocity_{0};         // kept while out of the world
  glm::vec3 angularVelocity_{0};
  detail::BodyProxy* proxy_ = nullptr;  // set while in the world; owned by Physics
};

}  // namespace engine
