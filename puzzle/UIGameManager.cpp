/*
 * Draws the level's rows of icons and keeps them in step with the game manager's counts. The rows
 * stay hidden until a true GameType event, which clears them, shows them and fills them from the
 * level's totals. Deaths and taps only schedule a refresh, which reads the counts afresh, so
 * refreshing twice gives the same picture. Marks are switched on and never off; a new start of
 * play replaces the icons instead.
 */
#include "puzzle/UIGameManager.h"

#include <algorithm>
#include <string>

#include "engine/GameObject.h"
#include "engine/ui/UiImage.h"
#include "puzzle/PuzzleManager.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/EventManager.h"
#include "toolkit/PelmorExtensions.h"

using Pelmor::EventManager;

HERD_REGISTER_COMPONENT(UIGameManager);

void UIGameManager::Describe(engine::FieldList<UIGameManager>& f) {
  f.Field("k", &UIGameManager::k)
      .Field("n", &UIGameManager::n)
      .Field("killer", &UIGameManager::killer)
      .Field("normal", &UIGameManager::normal)
      .Field("item", &UIGameManager::item)
      .Field("w", &UIGameManager::w)
      .Field("wrong", &UIGameManager::wrong)
      .Field("maxIcons", &UIGameManager::maxIcons, engine::Limit::Between(0, 99))
      .Field("number", &UIGameManager::number);
}

void UIGameManager::OnFirstFrame() {
  HideAll(false);
  EventManager::GameType.AddListener(*this, [this](bool ready) { GameTypeChange(ready); });
  EventManager::EnemyDeath.AddListener(*this, [this](const engine::Ref<engine::Transform>& t) { ChangeUIItems(t); });
  // At the frame's tween step, whichever of the two listeners the hub calls first: by then the
  // game manager has counted the tap.
  EventManager::EnemyInfo.AddListener(*this, [this](const engine::Ref<engine::Transform>&) {
    // The delayed call holds a Ref instead of `this`: if this component is gone by the time it
    // runs, the test fails and nothing is touched.
    engine::Ref<UIGameManager> self(this);
    CommonPelmor::Invoke(0.0f, [self] {
      if (self) self->UpdateWrongTaps();
    });
  });
}

void UIGameManager::HideAll(bool show) {
  killer->gameObject().SetActive(show);
  normal->gameObject().SetActive(show);
  if (wrong) wrong->gameObject().SetActive(show && PuzzleManager::Instance().CanWrongTap() > 0);
}

void UIGameManager::GameTypeChange(bool ready) {
  UpdateUI();
  if (!ready) return;
  Pelmor::PelmorExtensions::Clear(*killer);
  Pelmor::PelmorExtensions::Clear(*normal);
  HideAll(true);
  const auto count = PuzzleManager::Instance().Count();
  const int killerCount = count[1];
  const int allowance = count[4];
  Fill(*normal, n, allowance, normals, normalTally_);
  Fill(*killer, k, killerCount, killers, killerTally_);
  wrongs.clear();
  if (wrong) {
    Pelmor::PelmorExtensions::Clear(*wrong);
    Fill(*wrong, w, PuzzleManager::Instance().CanWrongTap(), wrongs, wrongTally_);
  }
}

engine::Ref<engine::Transform> UIGameManager::MakeIcon(engine::Transform& row, const engine::SpriteRef& sprite) {
  engine::GameObject& icon = item.Instantiate(&row);
  if (auto* image = icon.GetComponent<engine::UiImage>()) image->sprite = sprite;
  return engine::Ref<engine::Transform>(icon.transform());
}

void UIGameManager::Fill(engine::Transform& row, const engine::SpriteRef& sprite, int total,
                         std::vector<engine::Ref<engine::Transform>>& icons, Tally& tally) {
  icons.clear();
  tally = {};
  // With `maxIcons` at 10, a total of 10 gives ten icons, while 12 gives one icon and "×12".
  const bool counted = maxIcons > 0 && total > maxIcons && number;
  for (int i = 0; i < (counted ? 1 : total); ++i) icons.push_back(MakeIcon(row, sprite));
  if (!counted) return;
  engine::GameObject& made = number.Instantiate(&row);
  std::vector<engine::UiText*> texts = made.FindAllInChildren<engine::UiText>(true);
  // Without a UiText the tally stays empty, and Show then treats the row as plain icons.
  if (texts.empty()) return;
  tally = {engine::Ref<engine::UiText>(*texts.front()), total};
  Show(icons, tally, 0);
}

void UIGameManager::ChangeUIItems(const engine::Ref<engine::Transform>&) {
  engine::Ref<UIGameManager> self(this);
  // By the time the delay is over the game manager has taken the dead animal off its list,
  // whichever listener the hub called first.
  CommonPelmor::Invoke(0.1f, [self] {
    if (self) self->UpdateUI();
  });
}

// With a number counting from 12, 3 used writes "×9" and marks nothing; 12 or more writes "×0" and
// marks the single icon. Without a number, `used` icons are marked, up to as many as were made,
// and a negative `used` marks none.
void UIGameManager::Show(const std::vector<engine::Ref<engine::Transform>>& icons, const Tally& tally, int used) {
  int upTo = used;
  if (tally.text) {
    const int left = std::max(tally.total - used, 0);
    tally.text->Text("\u00d7" + std::to_string(left));
    upTo = left == 0 ? 1 : 0;
  }
  const int made = static_cast<int>(icons.size());
  for (int i = 0; i < std::min(upTo, made); ++i) {
    const auto& icon = icons[static_cast<size_t>(i)];
    if (icon && icon->ChildCount() > 0) icon->GetChild(0).gameObject().SetActive(true);
  }
}

void UIGameManager::UpdateUI() {
  PuzzleManager& game = PuzzleManager::Instance();
  const auto count = game.Count();
  const auto alive = game.AnimalsCount();
  // Used is the starting number less those still listed: 8 normal animals with 5 left gives 3.
  Show(normals, normalTally_, count[3] - alive[0]);
  Show(killers, killerTally_, count[1] - alive[1]);
}

void UIGameManager::UpdateWrongTaps() { Show(wrongs, wrongTally_, PuzzleManager::Instance().WrongTapCount()); }
