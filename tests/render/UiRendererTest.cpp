#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/render/Gl.h"

#include <filesystem>

#include "engine/Log.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/UiRenderer.h"
#include "render/GlTestContext.h"

namespace {

/// Draws UI into a target the size of the shared 160x120 window (the UI covers the window).
class UiRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HERD_REQUIRE_GL();
    window = herd::test::SharedGlWindow();
    const engine::Result<void> ready = ui.Init(*window, {});
    ASSERT_TRUE(ready) << ready.Error();
    auto created = engine::RenderTarget::Create(window->DrawableWidth(), window->DrawableHeight(), 0);
    ASSERT_TRUE(created) << created.Error();
    target = std::move(*created);
  }

  /// Runs one UI frame over black and returns the picture.
  template <typename Paint>
  engine::Image Frame(Paint paint) {
    target->Bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ui.BeginFrame();
    paint();
    ui.EndFrame();
    return target->ReadPixels();
  }

  engine::Window* window = nullptr;
  engine::UiRenderer ui;
  std::unique_ptr<engine::RenderTarget> target;
};

TEST_F(UiRendererTest, RectanglesFillExactlyTheirArea) {
  const engine::Image image = Frame([&] {
    ui.Background().Rect({10, 20}, {50, 60}, {1, 0, 0, 1});
    ui.Background().Rect({30, 40}, {70, 80}, {0, 0, 1, 0.5f});  // later calls go on top
  });
  EXPECT_EQ(image.Pixel(15, 25), 0xFF0000FFu);
  EXPECT_EQ(image.Pixel(9, 25), 0x000000FFu);
  EXPECT_EQ(image.Pixel(50, 25), 0x000000FFu);  // the far edge is not part of it
  // Half blue over red, and half blue over black.
  EXPECT_NEAR(image.Channel(40, 50, 0), 128, 2);
  EXPECT_NEAR(image.Channel(40, 50, 2), 128, 2);
  EXPECT_NEAR(image.Channel(60, 70, 2), 128, 2);
  EXPECT_EQ(image.Channel(60, 70, 0), 0);
}

TEST_F(UiRendererTest, ForegroundDrawsOverBackground) {
  const engine::Image image = Frame([&] {
    ui.Foreground().Rect({0, 0}, {20, 20}, {0, 1, 0, 1});
    ui.Background().Rect({0, 0}, {20, 20}, {1, 0, 0, 1});
  });
  EXPECT_EQ(image.Pixel(10, 10), 0x00FF00FFu);
}

TEST_F(UiRendererTest, ImagesShowTheirPixelsStretched) {
  // A 2x2 picture: red, green on top; blue, white below.
  engine::Image picture;
  picture.Width = 2;
  picture.Height = 2;
  picture.Rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("herd-ui-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(engine::Image::SavePng(picture, file.string()));
  const engine::Texture* texture = ui.LoadTexture(file.string());
  std::filesystem::remove(file);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(ui.LoadTexture(file.string()), texture);  // kept by path: the file is gone now

  const engine::Image image = Frame([&] { ui.Background().Image(*texture, {0, 0}, {80, 80}); });
  // Quadrant centres, away from the filtered middle.
  EXPECT_EQ(image.Pixel(10, 10), 0xFF0000FFu);
  EXPECT_EQ(image.Pixel(70, 10), 0x00FF00FFu);
  EXPECT_EQ(image.Pixel(10, 70), 0x0000FFFFu);
  EXPECT_EQ(image.Pixel(70, 70), 0xFFFFFFFFu);
  EXPECT_EQ(image.Pixel(90, 10), 0x000000FFu);

  // Half a turn puts white top left.
  const engine::Image turned =
      Frame([&] { ui.Background().Image(*texture, {0, 0}, {80, 80}, glm::vec4(1), 3.14159265f); });
  EXPECT_EQ(turned.Pixel(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(turned.Pixel(70, 70), 0xFF0000FFu);
}

TEST_F(UiRendererTest, MissingPictureIsReportedOnce) {
  engine::LogCapture log;
  EXPECT_EQ(ui.LoadTexture("/nonexistent/sprite.png"), nullptr);
  EXPECT_EQ(ui.LoadTexture("/nonexistent/sprite.png"), nullptr);
  const auto errors = log.Texts(engine::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("/nonexistent/sprite.png"), std::string::npos);
}

TEST_F(UiRendererTest, TextSizeFollowsThePixelSize) {
  EXPECT_TRUE(ui.HasTrueTypeFont());
  engine::UiPainter painter;
  glm::vec2 small{}, large{}, twoLines{}, wrapped{};
  Frame([&] {
    painter = ui.Background();
    engine::TextStyle style;
    style.Size = 24;
    small = painter.MeasureText("Level 12", style);
    twoLines = painter.MeasureText("Level\n12", style);
    // Room for the longest word but never for two: one word a line.
    style.WrapWidth = painter.MeasureText("wolf", style).x + 2;
    wrapped = painter.MeasureText("Tap the wolf", style);
    style.WrapWidth = 0;
    style.Size = 48;
    large = painter.MeasureText("Level 12", style);
  });
  EXPECT_GT(small.x, 24 * 2);  // eight characters are wider than two lines are tall
  EXPECT_FLOAT_EQ(small.y, 24);
  EXPECT_NEAR(large.x / small.x, 2.0f, 0.15f);
  EXPECT_FLOAT_EQ(twoLines.y, 48);
  EXPECT_FLOAT_EQ(wrapped.y, 72);
}

TEST_F(UiRendererTest, TextIsDrawnWhereItsAlignmentPutsIt) {
  engine::TextStyle style;
  style.Size = 36;
  style.Color = {1, 1, 1, 1};
  style.Align = engine::TextAlign::Centre;
  style.VerticalAlign = engine::TextVerticalAlign::Middle;
  glm::vec2 size{};
  const engine::Image image = Frame([&] {
    size = ui.Background().MeasureText("HI", style);
    ui.Background().Text({0, 0}, {160, 120}, "HI", style);
  });
  // Lit pixels only inside the centred box of the measured size (a pixel of slack).
  const float left = (160 - size.x) / 2 - 1, right = (160 + size.x) / 2 + 1;
  const float top = (120 - size.y) / 2 - 1, bottom = (120 + size.y) / 2 + 1;
  int lit = 0, stray = 0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      if (image.Channel(x, y, 1) < 128) continue;
      const bool inside = x >= left && x <= right && y >= top && y <= bottom;
      (inside ? lit : stray) += 1;
    }
  EXPECT_GT(lit, 50);
  EXPECT_EQ(stray, 0);
}

TEST_F(UiRendererTest, ScreenPointsMapOntoThePaintersArea) {
  EXPECT_EQ(ui.DisplaySize(), glm::vec2(160, 120));
  // A screen point 10 px from the left and 20 px up from the bottom is 100 down from the top.
  EXPECT_EQ(ui.FromScreenPoint({10, 20}), glm::vec2(10, 100));
  EXPECT_EQ(ui.FromScreenPoint(window->ScreenPoint(33, 44)), glm::vec2(33, 44));
}

TEST_F(UiRendererTest, PaintersOutsideAFrameDrawNothing) {
  EXPECT_FALSE(ui.Background().Valid());
  ui.Background().Rect({0, 0}, {10, 10}, {1, 1, 1, 1});  // must not crash
  ui.Shutdown();
  EXPECT_FALSE(ui.Ready());
  EXPECT_EQ(ui.LoadTexture("/nonexistent/sprite.png"), nullptr);
}

}  // namespace
