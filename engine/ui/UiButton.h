#pragma once
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Registry.h"

namespace engine {

/// A pressable element over its object's UiRect. A tap clicks it when the press and the release
/// both land on it (the topmost element there); a non-interactable button still keeps the tap
/// from the 3D scene but does not click.
class UiButton : public Component {
 public:
  bool interactable = true;

  /// Raised by every click.
  Event<> OnClick;

  static void Describe(FieldList<UiButton>& fields);

  /// Clicks as a tap would: raises OnClick when the button is interactable, enabled and active
  /// in the hierarchy; otherwise does nothing. Returns whether it clicked.
  bool Click();

 protected:
  void OnCreate() override;
};

}  // namespace engine
