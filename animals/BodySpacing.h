#pragma once
#include "engine/Component.h"
#include "engine/Registry.h"
#include "engine/TreeVersion.h"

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
  struct Siblings {
    engine::NavAgent* agent = nullptr;
    const AnimalBody* body = nullptr;
    const engine::Transform* model = nullptr;
  };
  /// The agent and the body beside this component, and the body's model, looked up now.
  Siblings FindSiblings() const;
  float Wanted(const Siblings& siblings) const;

  float room_ = kHunterRoom;
  // The siblings as last found: components join an object at the end of its list and leave it
  // by dying, so the first of a type stays the first while nothing dies, and the model is the
  // body's first child, which holds while nothing dies or changes parent. Looked for again
  // while one is missing.
  engine::TreeKept<Siblings, engine::TreeVersion::kDeaths | engine::TreeVersion::kReparents> siblings_;
};
