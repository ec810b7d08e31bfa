#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Registry.h"

namespace engine {

enum class UiTextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

template <>
struct EnumNames<UiTextAlign> {
  static const std::vector<std::pair<std::string_view, UiTextAlign>>& Names();
};

/// A line (or lines) of text inside its object's UiRect. A disabled text is not drawn.
class UiText : public Component {
 public:
  std::string text;
  /// [Units: canvas px]
  float fontSize = 36;
  glm::vec4 color{1, 1, 1, 1};
  UiTextAlign alignment = UiTextAlign::Center;

  static void Describe(FieldList<UiText>& fields);

  const std::string& Text() const { return text; }
  void Text(std::string value) { text = std::move(value); }
};

}  // namespace engine
