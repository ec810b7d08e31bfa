/*
 * Writes one string to a list of text objects, working it out afresh from the current level
 * controller at each refresh. Nothing is cached, so the texts keep an old number until an event
 * asks for a new one.
 */
#include "puzzle/LevelLabel.h"

#include "engine/ui/UiText.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "toolkit/EventManager.h"

HERD_REGISTER_COMPONENT(LevelLabel);

void LevelLabel::Describe(engine::FieldList<LevelLabel>& f) {
  f.Field("texts", &LevelLabel::texts).Field("prefix", &LevelLabel::prefix);
}

std::string LevelLabel::Label() const {
  const LevelControllerPuzzle* levels = LevelControllerPuzzle::instance.Get();
  // Index 0 reads "Level 1" with the default prefix. Without a controller the label is empty,
  // which blanks the texts.
  return levels ? prefix + std::to_string(levels->levelIndex + 1) : std::string();
}

void LevelLabel::OnFirstFrame() {
  Refresh();
  Pelmor::EventManager::GameType.AddListener(*this, [this](bool ready) {
    if (ready) Refresh();
  });
  // A next level built in place shows the start screen again at once.
  if (LevelControllerPuzzle* levels = LevelControllerPuzzle::instance.Get())
    levels->Built.AddListener(*this, [this] { Refresh(); });
}

void LevelLabel::Refresh() {
  const std::string label = Label();
  for (const auto& text : texts)
    if (text)
      if (auto* ui = text->GetComponent<engine::UiText>()) ui->Text(label);
}
