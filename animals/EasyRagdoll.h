#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"

/// The two modes of a ragdoll switch.
enum class EasyRagdollType : int32_t { Alive = 0, Dead = 1 };

template <>
struct engine::EnumNames<EasyRagdollType> {
  static const std::vector<std::pair<std::string_view, EasyRagdollType>>& Names();
};

/// Switches a jointed character between animated (`Alive`: the animator drives the model, the
/// bone bodies follow kinematically with their colliders off) and ragdoll (`Dead`: the animator
/// stops, the bone bodies fall under gravity with their colliders on). The character's own body
/// and collider take the opposite side.
///
/// Starts `Alive` and applies it before its first frame. Every write of State applies the whole
/// table again, also for an unchanged value; values other than Alive and Dead change nothing.
/// All five references must be set (by the template, or by the authoring step GetMuscle);
/// applying with one missing throws engine::NullReferenceError and changes nothing.
///
/// Registered in both the toolkit and the game module, with the same fields.
class EasyRagdoll : public engine::Component {
 public:
  EasyRagdollType State() const { return state; }
  void State(EasyRagdollType value);

  /// The character's animator.
  engine::Ref<engine::Animator> ani;
  /// The bone bodies, in the order the table is applied.
  std::vector<engine::Ref<engine::PhysicsBody>> muscles;
  std::vector<engine::Ref<engine::Collider>> muscleColliders;
  /// The body and collider on the character's own object.
  engine::Ref<engine::PhysicsBody> myBody;
  engine::Ref<engine::Collider> myCollider;

  static void Describe(engine::FieldList<EasyRagdoll>& f);

 protected:
  void OnFirstFrame() override;

 private:
  friend struct EasyRagdollAuthoring;

  void ChangeState(EasyRagdollType value);
  void UpdateRagdoll();
  /// Fills the five references from the object and its shown descendants.
  void GetMuscle();

  EasyRagdollType state = EasyRagdollType::Alive;
};

/// Authoring steps that tools run on a character (nothing in the running game calls them).
struct EasyRagdollAuthoring {
  static void GetMuscle(EasyRagdoll& ragdoll) { ragdoll.GetMuscle(); }
};
