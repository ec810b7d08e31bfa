/*
 * Draws canvas elements through full engine frames and checks single pixels or counts of dark
 * pixels in the picture that comes back. The tests build elements under the shared canvas, step
 * the app once per picture through Frame(), and read the result with helpers that flip y, because
 * images are stored top row first while the tests use a bottom-left origin. Positions are given in
 * canvas units, so the pixel numbers in the checks are half of them. Input is queued before the
 * frame that should react to it, so the order of queueing and stepping matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Transform.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiPaint.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "engine/ui/UiToggle.h"
#include "render/OffscreenAppTest.h"

namespace {

using engine::GameObject;
using engine::Image;

/// The interface drawn over the default sky of the shared 160x120 window. The canvas is
/// authored for 320x240 and matched on the width, so canvas units are half a pixel.
class UiPaintTest : public herd::test::OffscreenAppTest {
 protected:
  void SetUp() override {
    OffscreenAppTest::SetUp();
    // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
    // tested here before the renderer is dereferenced.
    if (IsSkipped() || HasFatalFailure()) return;
    engine::UiPaint::Install(*renderer);
    app->ScreenSize({160, 120});
    GameObject& go = GameObject::Create("Canvas");
    canvas = &go.AddComponent<engine::UiCanvas>();
    canvas->referenceResolution = {320, 240};
    canvas->matchWidthOrHeight = 0;
  }

  /// An element with its bottom-left corner at `corner` (canvas units from the canvas's
  /// bottom-left), `size` canvas units large.
  GameObject& Element(const std::string& name, glm::vec2 corner, glm::vec2 size, engine::Transform* parent = nullptr) {
    GameObject& go = GameObject::Create(name, parent ? parent : &canvas->transform());
    auto& rect = go.AddComponent<engine::UiRect>();
    // With anchors and pivot all at zero, anchoredPosition is the offset of the element's own
    // bottom-left corner from its parent's, and size is absolute. Any other values would
    // invalidate the pixel ranges in the tests.
    rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
    rect.size = size;
    rect.anchoredPosition = corner;
    return go;
  }
  engine::UiImage& Panel(GameObject& go, glm::vec4 color) {
    auto& image = go.AddComponent<engine::UiImage>();
    image.color = color;
    return image;
  }
  Image Frame() {
    Step();
    return renderer->LastFrame();
  }
  /// A pixel by its screen point (origin bottom left), as the engine counts them.
  static std::uint32_t At(const Image& image, int x, int y) { return image.Pixel(x, image.Height - 1 - y); }
  // Counts pixels with red below 100 in the half-open range x0..x1, y0..y1, measured from the
  // bottom left. Only red is read, so pure blue would count as dark too.
  static int DarkPixels(const Image& image, int x0, int y0, int x1, int y1) {
    int dark = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) dark += image.Channel(x, image.Height - 1 - y, 0) < 100;
    return dark;
  }

  engine::UiCanvas* canvas = nullptr;
};

// Pixels are packed with red in the highest byte and alpha in the lowest, so opaque blue is
// 0x0000FFFF.
constexpr std::uint32_t kRed = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

TEST_F(UiPaintTest, PanelsAndSpritesCoverTheirScaledRectsAndHiddenOnesNothing) {
  Panel(Element("Red", {0, 0}, {80, 60}), {1, 0, 0, 1});  // pixels x 0..40, y 0..30
  // A sprite: a 2x2 blue picture in the content folder.
  Image blue{2, 2, std::vector<std::uint8_t>(16, 255)};
  // The 16 bytes start at 255, which is opaque white; clearing red and green leaves opaque blue.
  for (int i = 0; i < 4; ++i) blue.Rgba[i * 4] = blue.Rgba[i * 4 + 1] = 0;
  std::filesystem::create_directories(content.Path() / "sprites");
  ASSERT_TRUE(Image::SavePng(blue, (content.Path() / "sprites/blue.png").string()));
  // The white tint leaves the picture's colours unchanged, so the check can demand exact blue. The
  // path is relative to the content folder, while the file was saved by its full path.
  Panel(Element("Blue", {200, 120}, {60, 60}), {1, 1, 1, 1}).sprite.path = "sprites/blue.png";  // x 100..130, y 60..90
  Panel(Element("Off", {0, 160}, {80, 60}), {1, 0, 0, 1}).Enabled(false);
  GameObject& hidden = Element("Hidden", {200, 0}, {60, 40});
  Panel(hidden, {1, 0, 0, 1});
  hidden.SetActive(false);

  const Image frame = Frame();
  // Sampled where no element lies. Comparing the other points with it relies on the sky having one
  // colour across them.
  const std::uint32_t sky = At(frame, 80, 110);
  EXPECT_NE(sky, kRed);
  EXPECT_EQ(At(frame, 1, 1), kRed);
  // Two pixels inside the far corner at (40, 30); the next two checks lie two pixels beyond its
  // right and top edges.
  EXPECT_EQ(At(frame, 38, 28), kRed);
  EXPECT_EQ(At(frame, 42, 15), sky);
  EXPECT_EQ(At(frame, 20, 32), sky);
  EXPECT_EQ(At(frame, 115, 75), 0x0000FFFFu);
  EXPECT_EQ(At(frame, 20, 95), sky);   // disabled image
  EXPECT_EQ(At(frame, 115, 10), sky);  // inactive object
}

TEST_F(UiPaintTest, TextSitsInsideItsRectByItsAlignment) {
  GameObject& plate = Element("Plate", {0, 0}, {320, 80});  // the bottom 40 pixel rows
  Panel(plate, {1, 1, 1, 1});
  // The label is a child of the plate with the same rect, so black text lands on white and shows
  // up as dark pixels.
  GameObject& label = Element("Label", {0, 0}, {320, 80}, &plate.transform());
  auto& text = label.AddComponent<engine::UiText>();
  text.text = "HERD";
  text.fontSize = 40;  // 20 px
  text.color = {0, 0, 0, 1};

  struct Case {
    engine::UiTextAlign align;
    bool left, right;
  };
  const Case cases[] = {{engine::UiTextAlign::Left, true, false},
                        {engine::UiTextAlign::Center, false, false},
                        {engine::UiTextAlign::Right, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    text.alignment = c.align;
    const Image frame = Frame();
    // The area above the plate is bare sky, so this also needs the sky's red to be at least 100.
    EXPECT_EQ(DarkPixels(frame, 0, 40, 160, 120), 0) << "text left its rect";
    EXPECT_EQ(DarkPixels(frame, 0, 0, 40, 40) > 20, c.left);
    EXPECT_EQ(DarkPixels(frame, 120, 0, 160, 40) > 20, c.right);
    // Guards the centred case: both side strips are expected to be empty there, which would also
    // hold if no text were drawn.
    EXPECT_GT(DarkPixels(frame, 0, 0, 160, 40), 40);
  }
}

TEST_F(UiPaintTest, ToggleWithoutCheckmarkIsASwitchShowingItsStateAndLabel) {
  // 200x40 canvas units: 100x20 pixels from (10, 10); the switch takes the left part.
  GameObject& go = Element("Toggle", {20, 20}, {200, 40});
  auto& toggle = go.AddComponent<engine::UiToggle>();
  auto& label = go.AddComponent<engine::UiText>();
  label.text = "Follow";
  label.fontSize = 30;
  label.color = {0, 0, 0, 1};
  label.alignment = engine::UiTextAlign::Left;

  // Track 16 px high, 28.8 long, from x 10; knob centres 8 px from either end.
  const Image off = Frame();
  // The track runs from x 10 to 38.8, so the knob centres are at x 18 and 30.8. While off, the
  // left point hits the knob and the right one bare track.
  const std::uint32_t leftKnob = At(off, 18, 20), rightEnd = At(off, 31, 20);
  EXPECT_EQ(leftKnob, kWhite);
  EXPECT_LT(off.Channel(31, off.Height - 1 - 20, 1), 200);  // grey track
  EXPECT_NEAR(off.Channel(31, off.Height - 1 - 20, 0), off.Channel(31, off.Height - 1 - 20, 1), 4);
  EXPECT_GT(DarkPixels(off, 44, 10, 110, 30), 20) << "label right of the switch";
  EXPECT_EQ(DarkPixels(off, 10, 10, 38, 30), 0) << "label over the switch";

  // A tap flips it, as a person would.
  engine::Input::QueueTap({60, 20});
  // The tap takes effect only once frames run. Its point is the middle of the toggle, to the right
  // of the switch, so the label part has to react as well.
  Step(2);
  ASSERT_TRUE(toggle.IsOn());
  const Image on = Frame();
  EXPECT_EQ(At(on, 31, 20), kWhite);
  // With the knob centred near x 31, x 14 is bare track. The shifts below extract green (16) and
  // red (24).
  const std::uint32_t track = At(on, 14, 20);
  EXPECT_GT((track >> 16) & 0xFF, (track >> 24) & 0xFF) << "green track";
  // Taken from the off picture, this shows that the white at x 31 came with the state change.
  EXPECT_NE(rightEnd, kWhite);
}

TEST_F(UiPaintTest, ButtonDarkensWhileHeldAndFadesWhenNotInteractable) {
  GameObject& go = Element("Button", {0, 0}, {100, 100});  // 50x50 px
  Panel(go, {1, 1, 1, 1});
  auto& button = go.AddComponent<engine::UiButton>();
  const Image idle = Frame();
  EXPECT_EQ(At(idle, 25, 25), kWhite);

  engine::Input::QueuePointerDown({25, 25});
  // The pointer stays down until the matching up is queued, so this frame shows the pressed tint.
  const Image held = Frame();
  EXPECT_LT(held.Channel(25, held.Height - 1 - 25, 0), 220);
  engine::Input::QueuePointerUp({25, 25});
  // The idle colour has to be back in the first frame after the release, so a gradual fade would
  // fail here.
  EXPECT_EQ(At(Frame(), 25, 25), kWhite);

  button.interactable = false;
  const Image faded = Frame();
  const std::uint32_t sky = At(faded, 100, 100);
  // Neither plain white nor bare sky: the button must still be visible, but changed.
  EXPECT_NE(At(faded, 25, 25), kWhite);
  EXPECT_NE(At(faded, 25, 25), sky);
}

TEST_F(UiPaintTest, ButtonWithoutImageGetsAPlate) {
  Element("Plain", {40, 40}, {100, 100}).AddComponent<engine::UiButton>();
  const Image frame = Frame();
  // The button covers pixels 20 to 70 both ways, so (45, 45) is its centre.
  EXPECT_GT(frame.Channel(45, frame.Height - 1 - 45, 0), 230);
  EXPECT_GT(frame.Channel(45, frame.Height - 1 - 45, 2), 200);
}

}  // namespace
