#pragma once
#include <vector>

#include "engine/Content.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/ui/UiText.h"

/// The on-screen tally of a puzzle level: when play starts, one icon per killer and one per
/// normal animal the killers may eat before the level is lost; after each death the icons of the
/// dead killers and the eaten animals are marked from the left, 0.1 s later. It reads the game
/// manager's counts and changes nothing in the game.
///
/// With the game manager's wrong-tap rule on, a third row shows the wrong taps the level allows,
/// one marked at each wrong tap, at once.
///
/// A row that would hold more than `maxIcons` icons (and `number` is set) holds one icon and,
/// beside it, how many are left ("×12"), as players know from lives: many icons would
/// shrink too small to read. Its icon is marked once none is left.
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
  /// [Limit: 0..99] The most icons a row holds; 0: no limit.
  int maxIcons = 0;
  /// The number beside a row's one icon: its first UiText shows how many are left.
  engine::TemplateRef number;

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
  /// A row's number, when it has one, and what it counts.
  struct Tally {
    engine::Ref<engine::UiText> text;
    int total = 0;
  };
  engine::Ref<engine::Transform> MakeIcon(engine::Transform& row, const engine::SpriteRef& sprite);
  /// Fills a row with `total` icons, or with one icon and its number past `maxIcons`.
  void Fill(engine::Transform& row, const engine::SpriteRef& sprite, int total,
            std::vector<engine::Ref<engine::Transform>>& icons, Tally& tally);
  /// Marks the first `used` icons of a row, or counts them off its number.
  static void Show(const std::vector<engine::Ref<engine::Transform>>& icons, const Tally& tally, int used);

  Tally killerTally_, normalTally_, wrongTally_;
};
