/*
 * Collects the bodies, their colliders and the animator at creation, then switches them together
 * from one flag. Creation ends by calling SetRog, so the lists and the animator must be in place
 * first.
 */
#include "animals/RogdollToggle.h"

#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"

namespace Pelmor {

HERD_REGISTER_COMPONENT(RogdollToggle);

void RogdollToggle::OnCreate() {
  engine::GameObject& self = gameObject();
  _rigs.clear();
  for (engine::PhysicsBody* body : self.FindAllInChildren<engine::PhysicsBody>(false)) _rigs.emplace_back(body);
  // One entry per body keeps the indexes matched; a body without a collider leaves a null that
  // SetRog skips.
  _colliders.assign(_rigs.size(), nullptr);
  for (size_t i = 0; i < _rigs.size(); ++i) _colliders[i] = _rigs[i]->gameObject().GetComponent<engine::Collider>();
  _ani = self.GetComponent<engine::Animator>();
  SetRog(false);
}

void RogdollToggle::SetRog(bool val) {
  // Checked before the flag is written, so a failed switch leaves Toggle unchanged.
  if (!_ani) throw engine::NullReferenceError("RogdollToggle on '" + Name() + "' needs an animator on its own object");
  _toggle = val;
  _ani->Enabled(!_toggle);
  for (auto& rig : _rigs) {
    if (!rig) continue;
    rig->IsKinematic(!_toggle);
    rig->UseGravity(_toggle);
  }
  for (auto& collider : _colliders)
    if (collider) collider->Enabled(_toggle);
  if (engine::Collider* own = gameObject().GetComponent<engine::Collider>()) own->Enabled(!_toggle);
}

}  // namespace Pelmor
