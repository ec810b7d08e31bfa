#pragma once
#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"

namespace Pelmor {

/// Switches a character between animated and ragdoll through a boolean, with the bodies it finds
/// by itself when created: every body on its object and shown descendants, each with the collider
/// of the same object (or none). Off (animated) from creation on.
///
/// On: the animator stops, every body falls under gravity, their colliders are on, and the
/// collider of the own object is off (last, so it is off even when the own object holds one of
/// the bodies). Off: the opposite. Needs an animator on its own object: without one, switching
/// throws engine::NullReferenceError and changes nothing. Bodies and colliders destroyed since
/// creation are skipped.
class RogdollToggle : public engine::Component {
 public:
  bool Toggle() const { return _toggle; }
  void Toggle(bool value) { SetRog(value); }

 protected:
  void OnCreate() override;

 private:
  void SetRog(bool val);

  bool _toggle = false;
  engine::Ref<engine::Animator> _ani;
  std::vector<engine::Ref<engine::PhysicsBody>> _rigs;
  std::vector<engine::Ref<engine::Collider>> _colliders;  // parallel to _rigs; empty entries for none
};

}  // namespace Pelmor
