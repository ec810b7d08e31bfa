/*
 * Converts the screen's size and insets from pixels to canvas units. ScaleFactor derives one ratio
 * from the application's current screen size, and Size and SafeRect divide by it. Nothing is
 * cached, so a resized screen takes effect on the next call.
 */
#include "engine/ui/UiCanvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine {

HERD_REGISTER_COMPONENT(UiCanvas);

void UiCanvas::Describe(FieldList<UiCanvas>& f) {
  f.Field("referenceResolution", &UiCanvas::referenceResolution, Limit::Between(1, 16384));
  f.Field("matchWidthOrHeight", &UiCanvas::matchWidthOrHeight, Limit::Between(0, 1));
  f.Field("sortOrder", &UiCanvas::sortOrder);
}

float UiCanvas::ScaleFactor() const {
  const glm::vec2 screen = glm::vec2(Application::Current().ScreenSize());
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  // Blending the logarithms keeps a half-way match fair: doubling one side and halving the
  // other cancels out.
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  const float logWidth = std::log2(screen.x / referenceResolution.x);
  const float logHeight = std::log2(screen.y / referenceResolution.y);
  // For a 1080x1920 reference on a 2160x1920 screen the logarithms are 1 and 0; a match of 0.5
  // gives 2^0.5, about 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

glm::vec2 UiCanvas::Size() const { return glm::vec2(Application::Current().ScreenSize()) / ScaleFactor(); }

Rect UiCanvas::SafeRect() const {
  const ScreenInsets& insets = Application::Current().SafeInsets();
  if (insets == ScreenInsets{}) return {{0, 0}, Size()};
  const float scale = ScaleFactor();
  const glm::vec2 size = Size();
  // Canvas units go up from the bottom-left corner.
  const glm::vec2 low = glm::vec2(insets.Left, insets.Bottom) / scale;
  const glm::vec2 high = size - glm::vec2(insets.Right, insets.Top) / scale;
  // Insets larger than the canvas collapse the rectangle instead of inverting it: 1000 wide with
  // 700 left and 600 right gives low 700 and high 400, which is raised to 700.
  return {glm::min(low, size), glm::max(high, glm::min(low, size))};
}

void UiCanvas::OnCreate() { Application::Current().GetService<UiSystem>(); }

}  // namespace engine
