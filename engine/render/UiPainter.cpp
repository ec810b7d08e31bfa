#include "engine/render/UiPainter.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/render/UiDrawPass.h"
#include "engine/render/UiFontSet.h"

namespace engine {

namespace {

// Whatever reaches ImGui is clamped first: a radius or rounding beyond int's range (or below
// 0) indexes past its segment-count table, and a huge rect or text reserves without bound.
constexpr float kMaxCoordinate = 1e6f;
constexpr float kMaxLength = 1e5f;
constexpr float kMaxTextSize = 4096;

float Clamped(float v, float lo, float hi) { return std::clamp(std::isfinite(v) ? v : 0.0f, lo, hi); }
float Coordinate(float v) { return Clamped(v, -kMaxCoordinate, kMaxCoordinate); }
float Length(float v) { return Clamped(v, 0, kMaxLength); }
glm::vec2 Point(glm::vec2 v) { return {Coordinate(v.x), Coordinate(v.y)}; }
ImVec2 Im(glm::vec2 v) { return {Coordinate(v.x), Coordinate(v.y)}; }
ImU32 Color(glm::vec4 c) {
  return ImGui::ColorConvertFloat4ToU32({Clamped(c.r, 0, 1), Clamped(c.g, 0, 1), Clamped(c.b, 0, 1), Clamped(c.a, 0, 1)});
}
/// Rounding ImGui can draw for that rect: within half its shorter side.
float Rounding(glm::vec2 min, glm::vec2 max, float rounding) {
  const glm::vec2 a = Point(min), b = Point(max);
  return std::min(Length(rounding), std::min(std::fabs(b.x - a.x), std::fabs(b.y - a.y)) * 0.5f);
}

// Points into the caller's text and copies nothing, so it is good only while that text lives.
struct Line {
  const char* begin;
  const char* end;
  float width;
};

/// Breaks the text at "\n" and, with a wrap width, at word boundaries. The list is one kept for
/// the thread and reused, so painting a frame's texts allocates nothing; it holds until the next
/// call.
const std::vector<Line>& LayOut(ImFont* font, float size, std::string_view text, float wrapWidth) {
  thread_local std::vector<Line> lines;
  lines.clear();
  const char* p = text.data();
  const char* end = text.data() + text.size();
  // Relates the asked size to the baked one: text of 24 from a font baked at 36 has a scale of
  // 0.67.
  const float scale = size / font->FontSize;
  while (true) {
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
    const char* start = p;
    // Runs at least once, so an empty line still gets an entry and takes up height: "a\n\nb" gives
    // three lines.
    do {
      const char* cut = lineEnd;
      if (wrapWidth > 0) {
        cut = font->CalcWordWrapPositionA(scale, start, lineEnd, wrapWidth);
        if (cut == start && start < lineEnd) ++cut;  // a word longer than the line: keep going
      }
      const float width = font->CalcTextSizeA(size, FLT_MAX, 0, start, cut).x;
      lines.push_back({start, cut, width});
      start = cut;
      while (start < lineEnd && *start == ' ') ++start;
    } while (start < lineEnd);
    // Tested after the push, so a text ending in "\n" closes with an empty line.
    if (lineEnd >= end) break;
    p = lineEnd + 1;
  }
  return lines;
}

}  // namespace

namespace {

/// Plain shapes go out as their own draw commands, which the draw pass fills without a texture.
/// Their vertices still carry the atlas's white pixel, so any other backend draws them alike.
template <class Draw>
void Plain(ImDrawList* list, Draw draw) {
  if (!list) return;
  list->PushTextureID(reinterpret_cast<ImTextureID>(UiDrawPass::kPlainColour));
  draw(*list);
  list->PopTextureID();
}

}  // namespace

void UiPainter::Rect(glm::vec2 min, glm::vec2 max, glm::vec4 color, float rounding) const {
  Plain(list_, [&](ImDrawList& l) { l.AddRectFilled(Im(min), Im(max), Color(color), Rounding(min, max, rounding)); });
}

void UiPainter::RectOutline(glm::vec2 min, glm::vec2 max, glm::vec4 color, float thickness,
                            float rounding) const {
  Plain(list_, [&](ImDrawList& l) {
    l.AddRect(Im(min), Im(max), Color(color), Rounding(min, max, rounding), 0, Length(thickness));
  });
}

void UiPainter::Circle(glm::vec2 centre, float radius, glm::vec4 color) const {
  Plain(list_, [&](ImDrawList& l) { l.AddCircleFilled(Im(centre), Length(radius), Color(color)); });
}

void UiPainter::CircleOutline(glm::vec2 centre, float radius, glm::vec4 color, float thickness) const {
  Plain(list_, [&](ImDrawList& l) { l.AddCircle(Im(centre), Length(radius), Color(color), 0, Length(thickness)); });
}

void UiPainter::Image(const Texture& texture, glm::vec2 min, glm::vec2 max, glm::vec4 tint,
                      float rotation, glm::vec2 uvMin, glm::vec2 uvMax) const {
  if (!list_) return;
  const auto id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture.Id()));
  if (rotation == 0) {
    list_->AddImage(id, Im(min), Im(max), Im(uvMin), Im(uvMax), Color(tint));
    return;
  }
  min = Point(min);
  max = Point(max);
  const glm::vec2 centre = (min + max) * 0.5f;
  const float turned = std::isfinite(rotation) ? rotation : 0;
  const float c = std::cos(turned), s = std::sin(turned);
  auto turn = [&](glm::vec2 p) {
    const glm::vec2 d = p - centre;
    return ImVec2(centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c);
  };
  list_->AddImageQuad(id, turn(min), turn({max.x, min.y}), turn(max), turn({min.x, max.y}),
                      Im(uvMin), {uvMax.x, uvMin.y}, Im(uvMax), {uvMin.x, uvMax.y}, Color(tint));
}

namespace {
/// The style as ImGui can draw it: a size within kMaxTextSize, widths within kMaxLength.
TextStyle Drawable(const TextStyle& style) {
  TextStyle out = style;
  out.Size = std::isfinite(style.Size) ? std::min(style.Size, kMaxTextSize) : 0;
  out.OutlineWidth = Clamped(style.OutlineWidth, 0, kMaxTextSize);
  out.WrapWidth = Length(style.WrapWidth);
  return out;
}
}  // namespace

glm::vec2 UiPainter::MeasureText(std::string_view text, const TextStyle& asked) const {
  const TextStyle style = Drawable(asked);
  ImFont* font = fonts_ ? fonts_->Pick(style.Size, style.Bold) : nullptr;
  if (!font || style.Size <= 0 || text.empty()) return {0, 0};
  const std::vector<Line>& lines = LayOut(font, style.Size, text, style.WrapWidth);
  float width = 0;
  for (const Line& line : lines) width = std::max(width, line.width);
  return {width, style.Size * static_cast<float>(lines.size())};
}

void UiPainter::TextAt(glm::vec2 position, std::string_view text, const TextStyle& style) const {
  // With both corners on one point the alignment formulas in Text shrink to an anchor: Centre
  // gives position.x minus half the line's width, Right the position minus all of it.
  Text(position, position, text, style);
}

void UiPainter::Text(glm::vec2 min, glm::vec2 max, std::string_view text, const TextStyle& asked) const {
  const TextStyle style = Drawable(asked);
  min = Point(min);
  max = Point(max);
  ImFont* font = fonts_ ? fonts_->Pick(style.Size, style.Bold) : nullptr;
  if (!list_ || !font || style.Size <= 0 || text.empty()) return;
  const std::vector<Line>& lines = LayOut(font, style.Size, text, style.WrapWidth);
  const float height = style.Size * static_cast<float>(lines.size());
  float y = min.y;
  if (style.VerticalAlign == TextVerticalAlign::Middle) y = (min.y + max.y - height) * 0.5f;
  if (style.VerticalAlign == TextVerticalAlign::Bottom) y = max.y - height;
  const ImU32 color = Color(style.Color);
  const ImU32 outline = Color(style.OutlineColor);
  for (const Line& line : lines) {
    float x = min.x;
    if (style.Align == TextAlign::Centre) x = (min.x + max.x - line.width) * 0.5f;
    if (style.Align == TextAlign::Right) x = max.x - line.width;
    // Pixel-aligned, or glyphs baked at whole pixels blur.
    const ImVec2 at(std::round(x), std::round(y));
    if (style.OutlineWidth > 0) {
      const float o = style.OutlineWidth;
      const ImVec2 offsets[] = {{-o, 0}, {o, 0}, {0, -o}, {0, o},
                                {-o * 0.7f, -o * 0.7f}, {o * 0.7f, -o * 0.7f},
                                {-o * 0.7f, o * 0.7f}, {o * 0.7f, o * 0.7f}};
      for (const ImVec2& d : offsets)
        list_->AddText(font, style.Size, {at.x + d.x, at.y + d.y}, outline, line.begin, line.end);
    }
    list_->AddText(font, style.Size, at, color, line.begin, line.end);
    y += style.Size;
  }
}

void UiPainter::PushClip(glm::vec2 min, glm::vec2 max) const {
  // The last argument intersects with the clip already in force, so a nested clip can only narrow
  // it.
  if (list_) list_->PushClipRect(Im(min), Im(max), true);
}

void UiPainter::PopClip() const {
  if (list_) list_->PopClipRect();
}

}  // namespace engine
