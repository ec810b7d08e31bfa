/*
 * Registers the text component, names its alignments and describes its fields with their limits;
 * it neither measures nor draws text.
 */
#include "engine/ui/UiText.h"

namespace engine {

const std::vector<std::pair<std::string_view, UiTextAlign>>& EnumNames<UiTextAlign>::Names() {
  // Built on the first call and kept from then on, so a caller running during static
  // initialisation also gets the full table, and the returned reference stays valid.
  static const std::vector<std::pair<std::string_view, UiTextAlign>> names = {
      {"TopLeft", UiTextAlign::TopLeft},       {"Top", UiTextAlign::Top},       {"TopRight", UiTextAlign::TopRight},
      {"Left", UiTextAlign::Left},             {"Center", UiTextAlign::Center}, {"Right", UiTextAlign::Right},
      {"BottomLeft", UiTextAlign::BottomLeft}, {"Bottom", UiTextAlign::Bottom}, {"BottomRight", UiTextAlign::BottomRight}};
  return names;
}

HERD_REGISTER_COMPONENT(UiText);

void UiText::Describe(FieldList<UiText>& f) {
  f.Field("text", &UiText::text);
  f.Field("fontSize", &UiText::fontSize, Limit::AboveTo(0, 1000));
  f.Field("color", &UiText::color, Limit::Between(0, 1));
  f.Field("alignment", &UiText::alignment);
}

}  // namespace engine
