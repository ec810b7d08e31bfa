#pragma once
#include <vector>

#include "engine/Content.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "engine/Transform.h"

/// The on-screen tally of a puzzle level: when play starts, one icon per killer and one per
/// normal animal the killers may eat before the level is lost; after each death the icons of the
/// dead killers and the eaten animals are marked from the left, 0.1 s later. It reads the game
/// manager's counts and changes nothing in the game.
///
/// With the game manager's wrong-tap rule on, a third row shows the wrong taps the level allows,
/// one marked at each wrong tap, at once.
///
/// Marks are set only on icons that exist: deaths past the allowance and refreshes before the
/// first start of play touch nothing.
///
/// Main thread only.
class UIGameManager : public engine::Component {
 public:
  engine::SpriteRef k;
  engine::SpriteRef n;
  /// The row of killer icons.
  engine::Ref<engine::Transform> killer;
  /// The row of normal icons.
  engine::Ref<engine::Transform> normal;
  /// One icon: an image at its root and, as its first child, a mark the template keeps hidden.
  engine::TemplateRef item;
  std::vector<engine::Ref<engine::Transform>> killers;
  std::vector<engine::Ref<engine::Transform>> normals;
  /// The picture of a wrong-tap icon, and their row (none: wrong taps are not shown).
  engine::SpriteRef w;
  engine::Ref<engine::Transform> wrong;
  std::vector<engine::Ref<engine::Transform>> wrongs;

  /// Shows (`show` true) or hides both rows, killer row first (and the wrong-tap row, shown
  /// only while wrong taps count).
  void HideAll(bool show);

  static void Describe(engine::FieldList<UIGameManager>& f);

 protected:
  void OnFirstFrame() override;

 private:
  void GameTypeChange(bool ready);
  void ChangeUIItems(const engine::Ref<engine::Transform>& dead);
  void UpdateUI();
  void UpdateWrongTaps();
  engine::Ref<engine::Transform> MakeIcon(engine::Transform& row, const engine::SpriteRef& sprite);
};
