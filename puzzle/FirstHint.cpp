/*
 * Switches a hint panel on or off from a stored flag, and sets that flag once play is reported
 * ready.
 */
#include "puzzle/FirstHint.h"

#include "engine/Prefs.h"
#include "toolkit/EventManager.h"

HERD_REGISTER_COMPONENT(FirstHint);

namespace {
constexpr const char* kSeenKey = "hintSeen";
}

void FirstHint::Describe(engine::FieldList<FirstHint>& f) { f.Field("panel", &FirstHint::panel); }

void FirstHint::OnFirstFrame() {
  if (panel) panel->SetActive(engine::Prefs::GetInt(kSeenKey) == 0);
  Pelmor::EventManager::GameType.AddListener(*this, [this](bool ready) {
    // A false event leaves both the flag and the panel as they are.
    if (!ready) return;
    engine::Prefs::SetInt(kSeenKey, 1);
    if (panel) panel->SetActive(false);
  });
}
