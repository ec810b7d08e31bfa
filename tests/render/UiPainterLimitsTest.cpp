/*
 * Feeds extreme and ordinary shapes to the UI painter without a window and inspects the vertices
 * that reach ImGui's draw list. The first test runs a table of hostile calls, each in its own
 * frame, and bounds both the number of vertices and their positions. The second makes sure that
 * such limits leave a normal rectangle exactly where it was asked for.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/render/HeadlessUi.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Whatever a caller hands the painter, ImGui gets values it can draw: no crash in its segment
// tables, and a bounded number of vertices however large the shape. The UI's sizes come from
// content and layout; a value content refuses can still arrive from code.
TEST(UiPainterLimits, HostileSizesDrawBoundedShapes) {
  // `what` names the case in a failure message; `paint` makes the call under test.
  struct Case {
    const char* what;
    std::function<void(const engine::UiPainter&)> paint;
  };
  const glm::vec4 white{1, 1, 1, 1};
  const Case cases[] = {
      {"a rounded rect of 1e11", [&](const engine::UiPainter& p) { p.Rect({0, 0}, {1e11f, 1e11f}, white, 1e11f); }},
      {"negative rounding", [&](const engine::UiPainter& p) { p.Rect({0, 0}, {50, 50}, white, -1e11f); }},
      {"a rect turned inside out", [&](const engine::UiPainter& p) { p.Rect({50, 50}, {-1e11f, -1e11f}, white, 20); }},
      {"NaN corners", [&](const engine::UiPainter& p) { p.Rect({kNaN, 0}, {10, kNaN}, white, kNaN); }},
      {"an outline of infinite thickness",
       [&](const engine::UiPainter& p) { p.RectOutline({0, 0}, {10, 10}, white, kInf, 4); }},
      {"a circle of radius 1e11", [&](const engine::UiPainter& p) { p.Circle({5, 5}, 1e11f, white); }},
      {"a circle of negative radius", [&](const engine::UiPainter& p) { p.CircleOutline({5, 5}, -3, white, 2); }},
      {"text of size 1e11",
       [&](const engine::UiPainter& p) {
         engine::TextStyle style;
         style.Size = 1e11f;
         style.OutlineWidth = 1e11f;
         p.Text({0, 0}, {100, 100}, "Follow Farmer", style);
       }},
      {"text of NaN size wrapped at infinity",
       [&](const engine::UiPainter& p) {
         engine::TextStyle style;
         style.Size = kNaN;
         style.WrapWidth = kInf;
         p.Text({0, 0}, {100, 100}, "Follow Farmer", style);
       }},
      {"colours beyond 0..1", [&](const engine::UiPainter& p) { p.Rect({0, 0}, {9, 9}, {kNaN, -4, 1e30f, kInf}); }},
  };
  // One UI serves all cases, so a shape that upset its state could also show in the frames after
  // it.
  engine::HeadlessUi ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.NextFrame();
    c.paint(ui.Painter());
    const ImDrawList& list = ui.List();
    EXPECT_LT(list.VtxBuffer.Size, 20000);
    for (const ImDrawVert& v : list.VtxBuffer) {
      // ASSERT ends the whole test at the first bad vertex, instead of reporting thousands. NaN
      // and infinity are ruled out before the range is checked.
      ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
      // Far below the 1e11 that some cases ask for, so passing such sizes straight through would
      // fail here.
      ASSERT_LE(std::fabs(v.pos.x), 2e6f);
    }
  }
}

TEST(UiPainterLimits, OrdinaryShapesAreDrawnAsAsked) {
  engine::HeadlessUi ui;
  // No NextFrame call is needed first: a new HeadlessUi can be painted on at once.
  ui.Painter().Rect({10, 20}, {50, 60}, {1, 0, 0, 1});
  const ImDrawList& list = ui.List();
  // Must hold before vertices 0 and 2 are read below. They are opposite corners of the quad: (10,
  // 20) and (50, 60).
  ASSERT_EQ(list.VtxBuffer.Size, 4);  // a plain rect: one quad
  EXPECT_FLOAT_EQ(list.VtxBuffer[0].pos.x, 10);
  EXPECT_FLOAT_EQ(list.VtxBuffer[0].pos.y, 20);
  EXPECT_FLOAT_EQ(list.VtxBuffer[2].pos.x, 50);
  EXPECT_FLOAT_EQ(list.VtxBuffer[2].pos.y, 60);
}

}  // namespace
