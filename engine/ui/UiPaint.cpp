/*
 * Paints the interface once per PaintUi event of the scene renderer. Install adds the listener,
 * and PaintAll creates a short-lived Painting and passes it each UiRect in the UiSystem's draw
 * order. Painting reads the held element and the pixel scale once, then draws an element's picture
 * or plate, its switch and its text from back to front. All of it goes to the background layer, so
 * Dear ImGui's own windows stay on top.
 */
#include "engine/ui/UiPaint.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "engine/ui/UiToggle.h"

namespace engine {
namespace {

constexpr glm::vec4 kPlate{0.97f, 0.95f, 0.90f, 0.95f};
constexpr glm::vec4 kSwitchOn{0.30f, 0.75f, 0.35f, 1.0f};
constexpr glm::vec4 kSwitchOff{0.62f, 0.62f, 0.64f, 1.0f};
constexpr glm::vec4 kKnob{1.0f, 1.0f, 1.0f, 1.0f};
// Multiplies the color of a held element; alpha is not touched.
constexpr float kPressedShade = 0.78f;
constexpr float kDisabledAlpha = 0.45f;

/// An element's rect in the painters' window coordinates (origin top left).
struct Box {
  glm::vec2 min, max;
  glm::vec2 Size() const { return max - min; }
};

Box ToWindow(const UiRenderer& ui, const Rect& screen) {
  // FromScreenPoint flips y, so the screen's top left corner (min.x, max.y) becomes the window's
  // minimum. At equal pixel sizes and a height of 600, y from 100 to 200 turns into 400 to 500.
  return {ui.FromScreenPoint({screen.min.x, screen.max.y}), ui.FromScreenPoint({screen.max.x, screen.min.y})};
}

glm::vec4 Shade(glm::vec4 color, float shade) { return {glm::vec3(color) * shade, color.a}; }

TextStyle StyleOf(const UiText& text, float canvasToWindow) {
  TextStyle style;
  // Text draws nothing at size 0, so a tiny canvas scale still leaves one unit.
  style.Size = std::max(1.0f, text.fontSize * canvasToWindow);
  style.Color = text.color;
  switch (text.alignment) {
    case UiTextAlign::TopLeft:
    case UiTextAlign::Left:
    case UiTextAlign::BottomLeft: style.Align = TextAlign::Left; break;
    case UiTextAlign::Top:
    case UiTextAlign::Center:
    case UiTextAlign::Bottom: style.Align = TextAlign::Centre; break;
    // The left and centre columns are listed above; what remains aligns right. The second switch
    // treats the bottom row likewise.
    default: style.Align = TextAlign::Right; break;
  }
  switch (text.alignment) {
    case UiTextAlign::TopLeft:
    case UiTextAlign::Top:
    case UiTextAlign::TopRight: style.VerticalAlign = TextVerticalAlign::Top; break;
    case UiTextAlign::Left:
    case UiTextAlign::Center:
    case UiTextAlign::Right: style.VerticalAlign = TextVerticalAlign::Middle; break;
    default: style.VerticalAlign = TextVerticalAlign::Bottom; break;
  }
  return style;
}

// A missing component and a disabled one are treated alike.
bool Shown(const Component* c) { return c && c->Enabled(); }

class Painting {
 public:
  explicit Painting(UiRenderer& ui) : ui_(ui), painter_(ui.Background()) {
    // Window coordinates per screen pixel (they differ on high-density screens).
    windowPerPixel_ = ui.FromScreenPoint({1, 0}).x - ui.FromScreenPoint({0, 0}).x;
    // Asks for the element under the pointer's present position, not the one where the press
    // began.
    if (UiSystem* system = Application::Current().FindService<UiSystem>(); system && Input::PointerHeld())
      held_ = system->PressTargetAt(Input::PointerPosition());
  }

  void Element(UiRect& rect) {
    GameObject& go = rect.gameObject();
    const UiCanvas* canvas = rect.Canvas();
    // Canvas units to screen pixels to window units: font size 40 at scale 1.5 and 0.5 window
    // units per pixel is drawn at 30.
    const float canvasToWindow = (canvas ? canvas->ScaleFactor() : 1.0f) * windowPerPixel_;
    const Box box = ToWindow(ui_, rect.ScreenRect());
    if (box.Size().x <= 0 || box.Size().y <= 0) return;

    const UiButton* button = go.GetComponent<UiButton>();
    const UiToggle* toggle = go.GetComponent<UiToggle>();
    const UiImage* image = go.GetComponent<UiImage>();
    const UiText* text = go.GetComponent<UiText>();
    const bool isButton = Shown(button);
    const bool isToggle = Shown(toggle);
    float shade = 1, alpha = 1;
    if (isButton && !button->interactable) alpha = kDisabledAlpha;
    if (isToggle && !toggle->interactable) alpha = kDisabledAlpha;
    if ((isButton && held_ == button) || (isToggle && held_ == toggle)) shade = kPressedShade;

    // A shown image replaces the plate, so a button gets the plain plate only without one.
    if (Shown(image)) {
      Picture(*image, box, shade, alpha);
    } else if (isButton) {
      // A quarter of the shorter side: a 200x60 button gets corners of 15.
      const float rounding = std::min(box.Size().x, box.Size().y) * 0.25f;
      painter_.Rect(box.min, box.max, Shade(kPlate, shade) * glm::vec4(1, 1, 1, alpha), rounding);
    }

    Box textBox = box;
    // A toggle with its own checkmark gets no switch, and its text keeps the whole box.
    if (isToggle && !toggle->checkmark) textBox.min.x = Switch(*toggle, box, shade, alpha);
    if (Shown(text) && !text->text.empty()) {
      TextStyle style = StyleOf(*text, canvasToWindow);
      style.Color.a *= alpha;
      // Taken after the switch has moved the left edge, so the label wraps in the space that is
      // left.
      style.WrapWidth = textBox.Size().x;
      painter_.Text(textBox.min, textBox.max, text->text, style);
    }
  }

 private:
  void Picture(const UiImage& image, const Box& box, float shade, float alpha) {
    const glm::vec4 tint = Shade(image.color, shade) * glm::vec4(1, 1, 1, alpha);
    // An invisible image returns before its sprite is even loaded.
    if (tint.a <= 0) return;
    // Without a sprite the image is a plain colored rectangle.
    if (!image.sprite) {
      painter_.Rect(box.min, box.max, tint);
      return;
    }
    if (const Texture* texture = ui_.LoadContentTexture(image.sprite.path))
      painter_.Image(*texture, box.min, box.max, tint);
  }

  /// Draws the switch at the left of the box; returns where the label may start.
  float Switch(const UiToggle& toggle, const Box& box, float shade, float alpha) {
    // Limited by the box's width too, so a narrow box still leaves about a fifth of it for the
    // label. A 200x60 box gives a height of 48, a width of 86.4 and a label starting 103.2 from
    // the left.
    const float height = std::min(box.Size().y, box.Size().x / 2.2f) * 0.8f;
    const float width = height * 1.8f;
    const float top = (box.min.y + box.max.y - height) * 0.5f;
    const glm::vec2 min{box.min.x, top}, max{box.min.x + width, top + height};
    const glm::vec4 track = toggle.IsOn() ? kSwitchOn : kSwitchOff;
    painter_.Rect(min, max, Shade(track, shade) * glm::vec4(1, 1, 1, alpha), height * 0.5f);
    // Leaves a rim of a tenth of the height around the knob: 24 - 4.8 = 19.2 at height 48.
    const float radius = height * 0.5f - height * 0.1f;
    // The knob's centre sits half a height from either end, where the rounded track has its own
    // centre.
    const float knobX = toggle.IsOn() ? max.x - height * 0.5f : min.x + height * 0.5f;
    painter_.Circle({knobX, top + height * 0.5f}, radius, kKnob * glm::vec4(1, 1, 1, alpha));
    return max.x + height * 0.35f;
  }

  UiRenderer& ui_;
  UiPainter painter_;
  float windowPerPixel_ = 1;
  // Only compared by address with an element's button or toggle; null while nothing is pressed.
  const Component* held_ = nullptr;
};

}  // namespace

void UiPaint::PaintAll(UiRenderer& ui) {
  // Outside a frame there is no draw list to paint into.
  if (!ui.InFrame()) return;
  UiSystem* system = Application::Current().FindService<UiSystem>();
  if (!system) return;  // no interface element was ever made
  Painting painting(ui);
  system->ForEachInDrawOrder([&](UiRect& rect) { painting.Element(rect); });
}

int UiPaint::Install(SceneRenderer& renderer) {
  // The lambda captures nothing, so the listener depends on no object's lifetime. The caller gets
  // AddListener's own result.
  return renderer.PaintUi.AddListener([](UiRenderer& ui) { PaintAll(ui); });
}

}  // namespace engine
