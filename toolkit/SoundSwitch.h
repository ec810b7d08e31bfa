#pragma once

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace Pelmor {

/// The game's one sound switch, shared by every scene: the preference "soundMuted" (1 muted).
/// Main thread only.
namespace SoundSwitch {

/// Applies the stored switch to the mixer and, when `toggle` carries a UiToggle (on means sound),
/// shows it there and keeps mixer and preference in step with it for as long as `owner` lives.
void Bind(const engine::Component& owner, engine::GameObject* toggle);

/// Mutes or unmutes the mixer and remembers it.
void SetMuted(bool muted);

}  // namespace SoundSwitch
}  // namespace Pelmor
