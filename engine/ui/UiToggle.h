#pragma once
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

namespace engine {

class UiImage;

/// An on/off switch over its object's UiRect; a tap flips it (as UiButton clicks). The optional
/// `checkmark` image is enabled exactly while the toggle is on.
class UiToggle : public Component {
 public:
  bool interactable = true;
  Ref<UiImage> checkmark;

  /// Raised with the new state after every change made by a tap, `Click` or `IsOn(value)`; not
  /// raised when the state stays the same, nor by SetIsOnWithoutNotify.
  Event<bool> OnValueChanged;

  static void Describe(FieldList<UiToggle>& fields);

  bool IsOn() const { return isOn_; }
  void IsOn(bool value);
  /// Sets the state without raising OnValueChanged (restoring saved state).
  void SetIsOnWithoutNotify(bool value);
  /// Flips as a tap would when interactable, enabled and active in the hierarchy. Returns
  /// whether it flipped.
  bool Click();

 protected:
  void OnCreate() override;

 private:
  void ShowCheckmark();
  bool isOn_ = false;
};

}  // namespace engine
