/*
 * Switches a rect between two placements by overwriting its five placement fields. The narrow one
 * is copied from the rect at creation, the wide one comes from this component's fields. Since
 * Apply writes on every call, a change made directly to the rect's placement lasts only until the
 * next one.
 */
#include "engine/ui/UiWideLayout.h"

#include "engine/Application.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine {

HERD_REGISTER_COMPONENT(UiWideLayout);

void UiWideLayout::Describe(FieldList<UiWideLayout>& f) {
  f.Field("aspect", &UiWideLayout::aspect, Limit::AboveTo(0, 100));
  f.Field("anchorMin", &UiWideLayout::anchorMin, Limit::Between(0, 1));
  f.Field("anchorMax", &UiWideLayout::anchorMax, Limit::Between(0, 1));
  f.Field("pivot", &UiWideLayout::pivot, Limit::Between(0, 1));
  f.Field("size", &UiWideLayout::size, Limit::Between(-1e5, 1e5));
  f.Field("anchoredPosition", &UiWideLayout::anchoredPosition, Limit::Between(-1e5, 1e5));
  f.Field("whileShown", &UiWideLayout::whileShown);
}

void UiWideLayout::OnCreate() {
  // The UI system puts the rect in place again just before the frame is drawn.
  Application::Current().GetService<UiSystem>();
  if (const UiRect* rect = GetComponent<UiRect>()) {
    // This happens once, so the rect must already be on the object with its narrow values; without
    // a capture Apply leaves the rect alone.
    narrow_ = {rect->anchorMin, rect->anchorMax, rect->pivot, rect->size, rect->anchoredPosition};
    captured_ = true;
  }
}

bool UiWideLayout::Wide() const {
  const glm::ivec2 screen = Application::Current().ScreenSize();
  if (whileShown && !whileShown->ActiveInHierarchy()) return false;
  // At the default aspect of 1, a 1920x1080 screen gives 1.78 and is wide, while 1080x1920 gives
  // 0.56 and a square gives exactly 1, both narrow. The height test keeps a zero-sized screen from
  // dividing by zero.
  return screen.y > 0 && static_cast<float>(screen.x) / static_cast<float>(screen.y) > aspect;
}

void UiWideLayout::Apply() {
  UiRect* rect = GetComponent<UiRect>();
  if (!rect || !captured_) return;
  const Place place = Wide() ? Place{anchorMin, anchorMax, pivot, size, anchoredPosition} : narrow_;
  rect->anchorMin = place.anchorMin;
  rect->anchorMax = place.anchorMax;
  rect->pivot = place.pivot;
  rect->size = place.size;
  rect->anchoredPosition = place.anchoredPosition;
}

}  // namespace engine
