/*
 * Places a row's children by writing the anchors, pivot, size and position of their UiRects.
 * Layout first counts the active children, then fits the line to the row's width, and finally
 * writes the placements, from which UiRect later computes the rectangles. Values set by hand in
 * those fields of a child are overwritten on the next layout.
 */
#include "engine/ui/UiRow.h"

#include <vector>

#include "engine/Application.h"
#include "engine/Transform.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine {

const std::vector<std::pair<std::string_view, UiRowAlign>>& EnumNames<UiRowAlign>::Names() {
  static const std::vector<std::pair<std::string_view, UiRowAlign>> names = {
      {"Left", UiRowAlign::Left}, {"Center", UiRowAlign::Center}, {"Right", UiRowAlign::Right}};
  return names;
}

HERD_REGISTER_COMPONENT(UiRow);

void UiRow::Describe(FieldList<UiRow>& f) {
  f.Field("spacing", &UiRow::spacing, Limit::Between(-1e4, 1e4));
  f.Field("childSize", &UiRow::childSize, Limit::Between(0, 1e5));
  f.Field("padding", &UiRow::padding, Limit::Between(0, 1e5));
  f.Field("alignment", &UiRow::alignment);
}

void UiRow::OnCreate() { Application::Current().GetService<UiSystem>(); }

void UiRow::Layout() {
  const UiRect* own = GetComponent<UiRect>();
  const float width = own ? own->CanvasRect().Size().x : 0.0f;
  const std::vector<Item>& rows = items_.Get([this](std::vector<Item>& items) {
    items.clear();
    for (const auto& child : gameObject().Children())
      if (child->Alive())
        if (UiRect* rect = child->GetComponent<UiRect>()) items.push_back({child.get(), rect});
  });
  // Activity is tested on each pass and not stored in the kept list, because switching a child on
  // or off need not rebuild that list.
  auto forEachItem = [&rows](auto&& visit) {
    for (const Item& item : rows)
      if (item.child->ActiveSelf()) visit(*item.rect);
  };
  size_t items = 0;
  forEachItem([&](UiRect&) { ++items; });
  if (items == 0) return;
  const float count = static_cast<float>(items);
  glm::vec2 child = childSize;
  float gap = spacing;
  float line = count * child.x + (count - 1) * gap;
  // A line longer than the row shrinks, icons and gaps alike, so it stays inside.
  if (const float room = width - 2 * padding; line > room && room > 0) {
    // Four 64 px children with gaps of 8 make a line of 280. In a row 160 wide with padding 10 the
    // room is 140, so everything halves: children 32, gaps 4, and 4 * 32 + 3 * 4 = 140. The
    // children's height shrinks by the same factor.
    const float shrink = room / line;
    child *= shrink;
    gap *= shrink;
    line = room;
  }
  float start = padding;
  if (alignment == UiRowAlign::Center) start = (width - line) * 0.5f;
  else if (alignment == UiRowAlign::Right) start = width - padding - line;
  size_t i = 0;
  forEachItem([&](UiRect& r) {
    r.anchorMin = r.anchorMax = {0.0f, 0.5f};
    r.pivot = {0.5f, 0.5f};
    r.size = child;
    // The anchor is the row's left middle and the pivot the child's centre, so this is the
    // distance to the centre. In the example above the first two sit at 10 + 16 = 26 and 26 + 36 =
    // 62.
    r.anchoredPosition = {start + static_cast<float>(i++) * (child.x + gap) + child.x * 0.5f, 0.0f};
  });
}

}  // namespace engine
