#pragma once
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

struct ImDrawList;

namespace engine {

class Texture;
struct UiFontSet;

enum class TextAlign : unsigned char { Left, Centre, Right };
enum class TextVerticalAlign : unsigned char { Top, Middle, Bottom };

struct TextStyle {
  /// [Units: window coordinates] The height of a line.
  float Size = 24;
  /// sRGB, straight alpha (as every color of the UI).
  glm::vec4 Color{1, 1, 1, 1};
  bool Bold = false;
  TextAlign Align = TextAlign::Left;
  TextVerticalAlign VerticalAlign = TextVerticalAlign::Top;
  /// [Units: window coordinates] 0 draws no outline.
  float OutlineWidth = 0;
  glm::vec4 OutlineColor{0, 0, 0, 1};
  /// [Units: window coordinates] Lines break at word boundaries to fit; 0 breaks only at "\n".
  float WrapWidth = 0;
};

/// Draws 2D shapes, pictures and text onto one layer of the UI, in window coordinates (origin
/// top left, y down). Calls are drawn in the order they are made, later ones on top. Valid
/// between UiRenderer::BeginFrame and EndFrame of the frame it was taken in.
class UiPainter {
 public:
  UiPainter() = default;
  UiPainter(ImDrawList* list, const UiFontSet* fonts) : list_(list), fonts_(fonts) {}
  /// A painter from a renderer that is not running draws nothing.
  bool Valid() const { return list_ != nullptr; }

  void Rect(glm::vec2 min, glm::vec2 max, glm::vec4 color, float rounding = 0) const;
  void RectOutline(glm::vec2 min, glm::vec2 max, glm::vec4 color, float thickness = 1,
                   float rounding = 0) const;
  void Circle(glm::vec2 centre, float radius, glm::vec4 color) const;
  void CircleOutline(glm::vec2 centre, float radius, glm::vec4 color, float thickness = 1) const;
  /// The picture stretched over the rectangle, tinted (multiplied) by `tint`, turned by
  /// `rotation` radians clockwise about the rectangle's centre.
  void Image(const Texture& texture, glm::vec2 min, glm::vec2 max, glm::vec4 tint = glm::vec4(1),
             float rotation = 0, glm::vec2 uvMin = {0, 0}, glm::vec2 uvMax = {1, 1}) const;

  /// Text laid out inside the rectangle by the style's alignments (it may overflow it).
  void Text(glm::vec2 min, glm::vec2 max, std::string_view text, const TextStyle& style) const;
  /// Text whose anchor is `position`: its left, centre or right by Align, top, middle or bottom
  /// by VerticalAlign.
  void TextAt(glm::vec2 position, std::string_view text, const TextStyle& style) const;
  /// The size the text takes with that style (outline not included).
  glm::vec2 MeasureText(std::string_view text, const TextStyle& style) const;

  /// Drawing outside the rectangle is cut away until the matching PopClip.
  void PushClip(glm::vec2 min, glm::vec2 max) const;
  void PopClip() const;

 private:
  ImDrawList* list_ = nullptr;
  const UiFontSet* fonts_ = nullptr;
};

}  // namespace engine
