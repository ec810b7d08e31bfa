#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

/// Shows `panel` (what to look for and what the two rows of icons mean) on the start screen
/// until the player has started play once; that first start is remembered in the preferences
/// under "hintSeen" (1 once seen).
class FirstHint : public engine::Component {
 public:
  engine::Ref<engine::GameObject> panel;

  static void Describe(engine::FieldList<FirstHint>& f);

 protected:
  void OnFirstFrame() override;
};
