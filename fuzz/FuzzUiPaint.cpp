// Paints interface elements whose rect, anchors, pivot, canvas and font size come from the input
// (any float, NaN and infinities included: what content refuses may still be set by code) into
// Dear ImGui's draw lists, without a window: no value may crash drawing or make ImGui reserve
// without bound.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/render/HeadlessUi.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiRect.h"

namespace {

glm::vec2 Vec(FuzzedDataProvider& in) {
  const float x = in.ConsumeFloatingPoint<float>();
  return {x, in.ConsumeFloatingPoint<float>()};
}
glm::vec4 Colour(FuzzedDataProvider& in) {
  glm::vec4 c;
  for (int i = 0; i < 4; ++i) c[i] = in.ConsumeFloatingPoint<float>();
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::ConsoleEnabled(false);
  return 0;
}

// Numbers come off the end of the input and text off its front, and a short input still runs
// through because the provider keeps answering when it is empty. Adding or moving a draw shifts
// the later ones, so saved inputs then paint something else.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  engine::Application app;
  app.NewScene("paint");
  engine::GameObject& canvasObject = engine::GameObject::Create("Canvas", app.ActiveScene());
  engine::UiCanvas& canvas = canvasObject.AddComponent<engine::UiCanvas>();
  canvas.referenceResolution = Vec(in);
  canvas.matchWidthOrHeight = in.ConsumeFloatingPoint<float>();
  engine::GameObject& element = engine::GameObject::Create("Element", &canvasObject.transform());
  engine::UiRect& rect = element.AddComponent<engine::UiRect>();
  rect.anchorMin = Vec(in);
  rect.anchorMax = Vec(in);
  rect.pivot = Vec(in);
  rect.size = Vec(in);
  rect.anchoredPosition = Vec(in);

  // Static, so it is built at the first input and reused, unlike the application, which is new for
  // each input.
  static engine::HeadlessUi ui;
  const engine::UiPainter painter = ui.Painter();
  const engine::Rect screen = rect.ScreenRect();
  const glm::vec2 min = screen.min, max = screen.max;
  painter.Rect(min, max, Colour(in), in.ConsumeFloatingPoint<float>());
  painter.RectOutline(min, max, Colour(in), in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>());
  painter.Circle((min + max) * 0.5f, in.ConsumeFloatingPoint<float>(), Colour(in));
  painter.CircleOutline(min, in.ConsumeFloatingPoint<float>(), Colour(in), in.ConsumeFloatingPoint<float>());
  engine::TextStyle style;
  // The product can leave the float range though both factors are finite: 3e38 times a scale of 2
  // gives infinity.
  style.Size = in.ConsumeFloatingPoint<float>() * canvas.ScaleFactor();
  style.OutlineWidth = in.ConsumeFloatingPoint<float>();
  // Negative when the corners are swapped: min.x 30 and max.x 10 give -20.
  style.WrapWidth = max.x - min.x;
  // Both ends of the range are included, so the cast sees 0, 1 or 2.
  style.Align = static_cast<engine::TextAlign>(in.ConsumeIntegralInRange(0, 2));
  style.VerticalAlign = static_cast<engine::TextVerticalAlign>(in.ConsumeIntegralInRange(0, 2));
  // At most 256 characters; a backslash followed by anything but another backslash ends the text
  // sooner.
  const std::string text = in.ConsumeRandomLengthString(256);
  painter.Text(min, max, text, style);
  (void)painter.MeasureText(text, style);
  painter.PushClip(min, max);
  // Fresh corners, unrelated to the clip, so this one may lie inside, across or outside it.
  painter.Rect(Vec(in), Vec(in), Colour(in), in.ConsumeFloatingPoint<float>());
  painter.PopClip();
  ui.NextFrame();
  return 0;
}
