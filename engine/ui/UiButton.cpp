/*
 * Turns accepted clicks into OnClick events, and asks for the UiSystem on creation, since painting
 * stops when it finds none.
 */
#include "engine/ui/UiButton.h"

#include "engine/Application.h"
#include "engine/ui/UiSystem.h"

namespace engine {

HERD_REGISTER_COMPONENT(UiButton);

void UiButton::Describe(FieldList<UiButton>& f) { f.Field("interactable", &UiButton::interactable); }

void UiButton::OnCreate() { Application::Current().GetService<UiSystem>(); }

bool UiButton::Click() {
  if (!interactable || !ActiveAndEnabled()) return false;
  OnClick.Raise();
  return true;
}

}  // namespace engine
