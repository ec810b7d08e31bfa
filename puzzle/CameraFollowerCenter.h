#pragma once
#include "engine/Ref.h"
#include "toolkit/Singleton.h"

namespace engine {
class Transform;
class UiToggle;
class VirtualCamera;
}  // namespace engine

/// The invisible target of the scene's virtual camera: its own object, moved after every
/// frame's updates onto `center`, onto `player` (player-only view) or halfway between them, or
/// onto `temporary` whenever that is set. Two on-screen toggles choose the player-only view
/// (remembered under "cameraOnlyPlayer": 1 player only, 0 halfway) and stop or resume the
/// following. The target jumps each frame; smoothing is the virtual camera's.
///
/// `toggle`, `moveToggle` and `myCamera` must be set; a missing one stops the first-frame step
/// with the null-reference error it raises. Main thread only.
class CameraFollowerCenter : public Singleton<CameraFollowerCenter> {
 public:
  static void Describe(engine::FieldList<CameraFollowerCenter>& f);
  /// The rig whose follow and look-at targets become this object at the first frame.
  engine::Ref<engine::VirtualCamera> myCamera;
  /// The target moves only while this is true.
  bool start = true;
  /// The fixed point of the view; without it the target does not move.
  engine::Ref<engine::Transform> center;
  engine::Ref<engine::Transform> player;
  /// When set, the target sits on it whatever the mode.
  engine::Ref<engine::Transform> temporary;
  /// The player-only switch.
  engine::Ref<engine::UiToggle> toggle;
  /// The follow on/off switch.
  engine::Ref<engine::UiToggle> moveToggle;

  bool OnlyPlayer() const { return _onlyPlayer; }
  /// Sets the mode, stores it and shows it on `toggle`.
  void OnlyPlayer(bool value) { ChangeOnly(value); }
  /// The player-only view for this scene only: neither stored nor shown on `toggle`.
  void CacheOnlyPlayer() { _onlyPlayer = true; }

  /// Moves the target to the point of the current mode (runs after every frame's updates).
  void SetCenter();

 protected:
  /// Restores the mode, sets both toggles, then listens to them (so restoring writes nothing
  /// back), and points the camera rig at this object.
  void OnFirstFrame() override;
  void OnAfterFrame() override { SetCenter(); }

 private:
  void ChangeOnly(bool value);
  void ChangeValue(bool value) { ChangeOnly(value); }
  void ChangeMove(bool value);

  bool _onlyPlayer = false;
};
