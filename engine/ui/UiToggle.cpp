/*
 * Flips a switch and keeps its checkmark image in step: taps go through Click to IsOn, which
 * stores the state, updates the image and then raises the event, so listeners see both already
 * changed.
 */
#include "engine/ui/UiToggle.h"

#include "engine/Application.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"

namespace engine {

HERD_REGISTER_COMPONENT(UiToggle);

void UiToggle::Describe(FieldList<UiToggle>& f) {
  f.Field("isOn", &UiToggle::isOn_);
  f.Field("interactable", &UiToggle::interactable);
  f.Field("checkmark", &UiToggle::checkmark);
}

void UiToggle::OnCreate() {
  Application::Current().GetService<UiSystem>();
  ShowCheckmark();
}

void UiToggle::IsOn(bool value) {
  if (value == isOn_) return;
  isOn_ = value;
  ShowCheckmark();
  OnValueChanged.Raise(value);
}

void UiToggle::SetIsOnWithoutNotify(bool value) {
  // No check for an equal value, so the checkmark is refreshed regardless.
  isOn_ = value;
  ShowCheckmark();
}

bool UiToggle::Click() {
  if (!interactable || !ActiveAndEnabled()) return false;
  IsOn(!isOn_);
  return true;
}

void UiToggle::ShowCheckmark() {
  if (UiImage* image = checkmark.Get()) image->Enabled(isOn_);
}

}  // namespace engine
