/*
 * Turns an element's anchors, pivot and size into a rectangle, first in canvas units and then in
 * screen pixels. CanvasRect and ParentRect call each other up the hierarchy until a canvas or the
 * bare screen ends the chain. Where looks up the canvas and the parent for both and keeps them
 * between calls, while the numbers are worked out anew on each call, so a changed field shows at
 * once.
 */
#include "engine/ui/UiRect.h"

#include "engine/Application.h"
#include "engine/Transform.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"

namespace engine {

HERD_REGISTER_COMPONENT(UiRect);

void UiRect::Describe(FieldList<UiRect>& f) {
  f.Field("anchorMin", &UiRect::anchorMin, Limit::Between(0, 1));
  f.Field("anchorMax", &UiRect::anchorMax, Limit::Between(0, 1));
  f.Field("pivot", &UiRect::pivot, Limit::Between(0, 1));
  f.Field("size", &UiRect::size, Limit::Between(-1e5, 1e5));
  f.Field("anchoredPosition", &UiRect::anchoredPosition, Limit::Between(-1e5, 1e5));
}

void UiRect::OnCreate() { Application::Current().GetService<UiSystem>(); }

const UiRect::Place& UiRect::Where() const {
  return place_.Get([this](Place& place) {
    place = {};
    place.own = place.canvas = gameObject().GetComponent<UiCanvas>();
    // The walk goes on until both the canvas and the anchors' parent are known, since a plain rect
    // may be found several levels before the canvas. Objects with neither component are passed
    // over.
    for (Transform* t = transform().Parent(); t && !(place.canvas && (place.parentCanvas || place.parentRect));
         t = t->Parent()) {
      GameObject& go = t->gameObject();
      UiCanvas* canvas = go.GetComponent<UiCanvas>();
      if (!place.canvas) place.canvas = canvas;
      if (place.parentCanvas || place.parentRect) continue;
      if (canvas) place.parentCanvas = canvas;
      else place.parentRect = go.GetComponent<UiRect>();
    }
  });
}

UiCanvas* UiRect::Canvas() const { return Where().canvas; }

Rect UiRect::ParentRect() const {
  const Place& place = Where();
  if (place.parentCanvas) {
    // Only anchors spanning the full canvas refer to all of it. For other direct children an
    // anchor of 0 means the edge of the safe rect.
    const bool wholeCanvas = anchorMin == glm::vec2(0) && anchorMax == glm::vec2(1);
    return wholeCanvas ? Rect{{0, 0}, place.parentCanvas->Size()} : place.parentCanvas->SafeRect();
  }
  if (place.parentRect) return place.parentRect->CanvasRect();
  return {{0, 0}, glm::vec2(Application::Current().ScreenSize())};
}

Rect UiRect::CanvasRect() const {
  // A canvas object's rect is the whole canvas, whatever its own fields say.
  if (UiCanvas* canvas = Where().own) return {{0, 0}, canvas->Size()};
  const Rect parent = ParentRect();
  const glm::vec2 anchorLow = parent.min + anchorMin * parent.Size();
  const glm::vec2 anchorHigh = parent.min + anchorMax * parent.Size();
  const glm::vec2 extent = (anchorHigh - anchorLow) + size;
  // The transform's local x and y move the element on top of its layout, so moving the
  // transform (a panel sliding in) moves what is drawn and what takes the pointer.
  const glm::vec2 moved = glm::vec2(transform().LocalPosition());
  // With a parent 400 wide from 0, both anchors at 0.5, size 100, pivot 0 and anchoredPosition 10,
  // the pivot point is 210 and the rect spans 210 to 310; pivot 0.5 gives 160 to 260.
  const glm::vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition + moved;
  const glm::vec2 low = pivotPoint - extent * pivot;
  return {low, low + extent};
}

Rect UiRect::ScreenRect() const {
  const Rect local = CanvasRect();
  const UiCanvas* canvas = Canvas();
  const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
  return {local.min * scale, local.max * scale};
}

}  // namespace engine
