/*
 * Keeps one mute flag in step across the stored preference, the mixer and an optional toggle,
 * which shows the flag inverted.
 */
#include "toolkit/SoundSwitch.h"

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Prefs.h"
#include "engine/audio/Mixer.h"
#include "engine/ui/UiToggle.h"

namespace Pelmor::SoundSwitch {
namespace {
constexpr const char* kMutedKey = "soundMuted";
}

void Bind(const engine::Component& owner, engine::GameObject* toggle) {
  const bool muted = engine::Prefs::GetInt(kMutedKey) > 0;
  engine::Mixer::Current().Muted(muted);
  if (engine::UiToggle* ui = toggle ? toggle->GetComponent<engine::UiToggle>() : nullptr) {
    // Set silently, before the listener exists, so showing the stored value does not write it back
    // through SetMuted.
    ui->SetIsOnWithoutNotify(!muted);
    ui->OnValueChanged.AddListener(owner, [](bool on) { SetMuted(!on); });
  }
}

void SetMuted(bool muted) {
  engine::Mixer::Current().Muted(muted);
  engine::Prefs::SetInt(kMutedKey, muted ? 1 : 0);
}

}  // namespace Pelmor::SoundSwitch
