#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
class AnimalBody;

/// After a lost level, shows the player the killers they missed before the end card: a red
/// glow on the ground under each killer still standing, the killer icon above its head, and the
/// camera's target moved to the middle of them (the rig's damping makes it a short move). It
/// reads the game manager's result and herd; it changes nothing in the game.
class KillerReveal : public engine::Component {
 public:
  /// The icon shown above each killer.
  engine::SpriteRef icon;
  /// [Units: canvas units] The icon's width and height.
  float iconSize = 96.0f;
  /// [Units: m] How far above an animal's feet the icon sits.
  float iconHeight = 1.9f;

  /// The killers shown now (empty until a level is lost).
  const std::vector<engine::Ref<AnimalBody>>& Shown() const { return killers_; }

  static void Describe(engine::FieldList<KillerReveal>& f);

 protected:
  void OnFrame() override;
  void OnAfterFrame() override;

 private:
  void Reveal();

  std::vector<engine::Ref<AnimalBody>> killers_;
  std::vector<engine::Ref<engine::GameObject>> glows_, icons_;
  engine::Ref<engine::GameObject> focus_;
  bool revealed_ = false;
  float since_ = 0;
};
