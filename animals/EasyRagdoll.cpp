/*
 * Holds one mode and applies it to the animator, the character's own body and collider, and the
 * bones. Writing the mode and reaching the first frame both lead to UpdateRagdoll, which checks
 * the references before it switches anything. GetMuscle fills those references beforehand by
 * searching the object.
 */
#include "animals/EasyRagdoll.h"

#include <algorithm>
#include <string>

#include "engine/Errors.h"
#include "engine/GameObject.h"

using engine::Collider;
using engine::PhysicsBody;

const std::vector<std::pair<std::string_view, EasyRagdollType>>& engine::EnumNames<EasyRagdollType>::Names() {
  static const std::vector<std::pair<std::string_view, EasyRagdollType>> names{{"Alive", EasyRagdollType::Alive},
                                                                              {"Dead", EasyRagdollType::Dead}};
  return names;
}

// One component, two modules: templates of either module name it the same way.
HERD_REGISTER_COMPONENT(EasyRagdoll);
// The game module knows it by the same name.
HERD_REGISTER_COMPONENT_IN(engine::Module::Game, EasyRagdoll);

// The mode is not among the fields, so a template cannot set it through them.
void EasyRagdoll::Describe(engine::FieldList<EasyRagdoll>& f) {
  f.Field("ani", &EasyRagdoll::ani);
  f.Field("muscles", &EasyRagdoll::muscles);
  f.Field("muscleColliders", &EasyRagdoll::muscleColliders);
  f.Field("myBody", &EasyRagdoll::myBody);
  f.Field("myCollider", &EasyRagdoll::myCollider);
}

void EasyRagdoll::State(EasyRagdollType value) {
  state = value;
  UpdateRagdoll();
}

void EasyRagdoll::ChangeState(EasyRagdollType value) { State(value); }

// Applies the mode held by now: Dead written earlier stays Dead and is applied again.
void EasyRagdoll::OnFirstFrame() { UpdateRagdoll(); }

void EasyRagdoll::UpdateRagdoll() {
  if (state != EasyRagdollType::Alive && state != EasyRagdollType::Dead) return;

  // Checked before anything changes, so a broken template is not left half switched.
  auto missing = [&](const std::string& field) {
    throw engine::NullReferenceError("EasyRagdoll on '" + Name() + "': " + field + " is not set");
  };
  if (!ani) missing("ani");
  // Empty lists pass. The message gives the index of the first gap, such as muscles[2].
  for (size_t i = 0; i < muscles.size(); ++i)
    if (!muscles[i]) missing("muscles[" + std::to_string(i) + "]");
  for (size_t i = 0; i < muscleColliders.size(); ++i)
    if (!muscleColliders[i]) missing("muscleColliders[" + std::to_string(i) + "]");
  if (!myBody) missing("myBody");
  if (!myCollider) missing("myCollider");

  // Both sides derive from this one flag: when true, a bone gets gravity and is not kinematic,
  // while the own body becomes kinematic without gravity.
  const bool dead = state == EasyRagdollType::Dead;
  for (auto& muscle : muscles) {
    muscle->UseGravity(dead);
    muscle->IsKinematic(!dead);
  }
  for (auto& collider : muscleColliders) collider->Enabled(dead);
  myBody->UseGravity(!dead);
  myBody->IsKinematic(dead);
  myCollider->Enabled(!dead);
  ani->Enabled(!dead);
}

void EasyRagdoll::GetMuscle() {
  engine::GameObject& self = gameObject();
  ani = self.GetComponent<engine::Animator>();

  PhysicsBody* ownBody = self.GetComponent<PhysicsBody>();
  myBody = ownBody;
  muscles.clear();
  // The own body must stay out of the list, or UpdateRagdoll would switch it as a bone and then
  // set it the opposite way.
  for (PhysicsBody* body : self.FindAllInChildren<PhysicsBody>(false))
    if (body != ownBody) muscles.emplace_back(body);

  Collider* ownCollider = self.GetComponent<Collider>();
  myCollider = ownCollider;
  muscleColliders.clear();
  for (Collider* collider : self.FindAllInChildren<Collider>(false))
    if (collider != ownCollider) muscleColliders.emplace_back(collider);
}
