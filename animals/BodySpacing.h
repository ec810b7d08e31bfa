#pragma once
#include <cstdint>

#include "engine/Component.h"
#include "engine/Registry.h"

class AnimalBody;
namespace engine {
class NavAgent;
class Transform;
}

/// Keeps an animal's drawn body apart from the rest of the herd. The agent's own radius, which
/// also sizes the trigger that decides a meal, is far smaller than a long body such as a cow's;
/// this sets the room the crowd keeps round the animal (NavAgent::Spacing) from the body's size
/// instead, growing with the model as a killer eats. A hunter closing in on its victim, and the
/// victim, give up their room, so that the touch, and with it the meal, is decided by the
/// triggers alone.
///
/// Sits beside AnimalBody; main thread only.
class BodySpacing : public engine::Component {
 public:
  /// [Units: model units] [Limit: >= 0] Radius of the body's footprint at model scale 1.
  float radius = 1.0f;
  /// [Units: m] [Limit: >= 0] Gap between a hunter's and its victim's rooms below which both
  /// give theirs up.
  float closingIn = 1.0f;
  /// [Units: m/s] [Limit: >= 0] How fast the room widens (after landing, a meal, a growth).
  float widening = 1.0f;

  /// [Units: m] The room the crowd should keep round the animal now.
  float Wanted() const;

  static void Describe(engine::FieldList<BodySpacing>& f);

  /// [Units: m] The room a hunter and its victim keep on the hunter's last stretch.
  static constexpr float kHunterRoom = 0.01f;

 protected:
  void OnFrame() override;

 private:
  /// The agent and the body beside this component, and the body's model, looked up again only
  /// once something died or changed parent since (Object::Deaths, Transform::Reparents) or
  /// while one is missing: components join an object at the end of its list and leave it by
  /// dying, so the first of a type stays the first meanwhile, and the model is the body's
  /// (AnimalBody::Model), which holds as long.
  void FindSiblings() const;

  float room_ = kHunterRoom;
  mutable engine::NavAgent* agent_ = nullptr;
  mutable const AnimalBody* body_ = nullptr;
  mutable const engine::Transform* model_ = nullptr;
  mutable uint64_t siblingsAt_ = ~uint64_t(0), modelAt_ = ~uint64_t(0);
};
