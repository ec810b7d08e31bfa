/*
 * Checks the scene renderer at two levels. The first fixture gathers draw items from a running
 * app's objects and compares placement, flags and filtering without reading a pixel. The second
 * sets up a camera, a floor and a red box, steps the app so that the attached renderer draws, and
 * reads pixels back from the last frame. Its later tests change one thing at a time, such as the
 * UI listeners, the camera's tag or the renderer's attachment, and step again to see what the
 * picture becomes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include <glm/gtc/epsilon.hpp>

#include "engine/camera/Camera.h"
#include "engine/Transform.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/window/Window.h"
#include "render/GlTestContext.h"
#include "render/OffscreenAppTest.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;
using engine::MeshRenderer;
using engine::MeshShape;

// Compares each component with an absolute tolerance of 1e-4, because a rotation leaves rounding
// behind: the cosine of a quarter turn comes out as a tiny number, not as zero.
bool Near(glm::vec3 a, glm::vec3 b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

// Returns the new component by reference, so a caller can go on to set its scale or disable it in
// the same statement.
MeshRenderer& AddMesh(GameObject& object, MeshShape shape, glm::vec4 color) {
  auto& mesh = object.AddComponent<MeshRenderer>();
  mesh.shape = shape;
  mesh.color = color;
  return mesh;
}

class SceneDrawItemsTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
  // Starts from an empty vector on every call, so a second call in one test counts nothing from
  // the first. It reads `app`, so StartApp must have run.
  std::vector<engine::DrawItem> Collect() {
    std::vector<engine::DrawItem> items;
    engine::SceneRenderer::CollectDrawItems(*app, items);
    return items;
  }
};

TEST_F(SceneDrawItemsTest, MeshesArePlacedByTheirObjectThenTheirOwnOffset) {
  GameObject& parent = GameObject::Create("Pen");
  parent.transform().Position({1, 0, 0});
  parent.transform().EulerAngles({0, 90, 0});  // a quarter turn: forward (+Z) becomes +X
  GameObject& child = GameObject::Create("Sheep", &parent.transform());
  child.transform().LocalPosition({0, 0, 2});
  MeshRenderer& mesh = AddMesh(child, MeshShape::Capsule, {1, 0, 0, 1});
  mesh.offset = {0, 1, 0};
  // Only X is stretched, so a scale applied to the wrong axis shows up in the matrix columns
  // checked below.
  mesh.scale = {2, 1, 1};
  mesh.castsShadow = false;
  mesh.unlit = true;

  const auto items = Collect();
  ASSERT_EQ(items.size(), 1u);
  const engine::DrawItem& item = items[0];
  EXPECT_EQ(item.Shape, MeshShape::Capsule);
  EXPECT_EQ(item.Color, glm::vec4(1, 0, 0, 1));
  EXPECT_FALSE(item.CastsShadow);
  // Never set above, so this checks the default, while the two flags around it were changed.
  EXPECT_TRUE(item.ReceivesShadow);
  EXPECT_TRUE(item.Unlit);
  // Two metres along the turned parent's forward from (1, 0, 0), then one up.
  EXPECT_TRUE(Near(glm::vec3(item.World[3]), {3, 1, 0}));
  // The mesh's local X (doubled) is the parent's right after a quarter turn: world -Z.
  EXPECT_TRUE(Near(glm::vec3(item.World[0]), {0, 0, -2}));
  // A turn about Y leaves up alone and the Y scale is 1, so this column stays a unit vector.
  EXPECT_TRUE(Near(glm::vec3(item.World[1]), {0, 1, 0}));
}

TEST_F(SceneDrawItemsTest, OnlyActiveEnabledMeshesAreDrawn) {
  GameObject& shown = GameObject::Create("Shown");
  AddMesh(shown, MeshShape::Box, {1, 0, 0, 1});
  // This second mesh on the same object shows that disabling works per component: the box beside
  // it must still be drawn.
  AddMesh(shown, MeshShape::Sphere, {0, 1, 0, 1}).Enabled(false);
  GameObject& hidden = GameObject::Create("Hidden");
  AddMesh(hidden, MeshShape::Cone, {0, 0, 1, 1});
  hidden.SetActive(false);
  // Active in itself, but its parent is not, and that alone must keep it out.
  GameObject& parked = GameObject::Create("Parked", &hidden.transform());
  AddMesh(parked, MeshShape::Cylinder, {1, 1, 0, 1});
  GameObject& doomed = GameObject::Create("Doomed");
  AddMesh(doomed, MeshShape::Quad, {1, 1, 1, 1});
  // Takes effect at once; no step runs between this and the collecting.
  engine::DestroyNow(doomed);

  const auto items = Collect();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Shape, MeshShape::Box);

  hidden.SetActive(true);
  // Box, cone and cylinder: the child comes back with its parent, while the disabled sphere and
  // the destroyed quad stay out.
  EXPECT_EQ(Collect().size(), 3u);
}

/// A scene drawn through the render step into the shared 160x120 window, offscreen.
class SceneRendererTest : public herd::test::OffscreenAppTest {
 protected:
  void SetUp() override {
    OffscreenAppTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so without this
    // check the code below would go on without a usable renderer.
    if (IsSkipped() || HasFatalFailure()) return;

    GameObject& eye = GameObject::Create("Main Camera");
    eye.Tag(engine::Camera::MainTag);
    // The camera stands on the -Z side and looks towards +Z, so the box face it sees is the one at
    // z = -0.5.
    eye.transform().Position({0, 3, -6});
    eye.transform().LookAt({0, 0.5f, 0});
    camera = &eye.AddComponent<engine::Camera>();
    camera->fieldOfView = 45;
    camera->clearColor = {0.2f, 0.4f, 0.8f, 1};  // exactly 51, 102, 204

    GameObject& floor = GameObject::Create("Floor");
    AddMesh(floor, MeshShape::Plane, {0.5f, 0.5f, 0.5f, 1}).scale = {20, 1, 20};
    box = &GameObject::Create("Box");
    // Lifted by half its height, so the unit box rests on the floor at y = 0.
    box->transform().Position({0, 0.5f, 0});
    AddMesh(*box, MeshShape::Box, {1, 0, 0, 1});
  }

  /// The picture's pixel where a world point shows (screen points count rows from the bottom).
  std::uint32_t PixelAt(const engine::Image& image, glm::vec3 world) const {
    // Image rows count from the top, so the row is flipped: in a picture 120 high, screen y 0
    // becomes row 119 and y 100 becomes row 19. The point must lie in the camera's view, as
    // nothing here clamps the result.
    const glm::vec3 p = camera->WorldToScreenPoint(world);
    return image.Pixel(int(p.x), image.Height - 1 - int(p.y));
  }

  // Both pointers are borrowed from the scene and stay null when SetUp returns early.
  engine::Camera* camera = nullptr;
  GameObject* box = nullptr;
};

TEST_F(SceneRendererTest, RenderStepDrawsTheSceneFromTheMainCamera) {
  Step();
  EXPECT_EQ(app->ScreenSize(), glm::ivec2(160, 120));
  const engine::Image frame = renderer->LastFrame();
  // The picture is written only when the variable is set, and a failed save is ignored, so dumping
  // cannot fail the test.
  if (const char* dump = std::getenv("HERD_TEST_DUMP_DIR"))
    (void)engine::Image::SavePng(frame, std::string(dump) + "/SceneRenderer.png");
  ASSERT_EQ(frame.Width, 160);
  ASSERT_EQ(frame.Height, 120);
  // The floor and the box; the camera object has no mesh.
  EXPECT_EQ(renderer->LastItems().size(), 2u);
  // The face towards the camera is turned from the default light, yet plainly red.
  const std::uint32_t front = PixelAt(frame, {0, 0.5f, -0.5f});
  // A pixel is packed with red in the top byte, then green, blue and alpha, so shifts of 24, 16
  // and 8 pick out the colours.
  EXPECT_GT(front >> 24, 100u);
  EXPECT_LT((front >> 16) & 0xFF, 40u);
  EXPECT_LT((front >> 8) & 0xFF, 40u);
  // The middle of the top row lies above the floor's far edge, so it shows the clear colour byte
  // for byte: 51, 102, 204 is 33, 66, CC in hex.
  EXPECT_EQ(frame.Pixel(80, 0), 0x3366CCFFu);

  // With the box gone, the floor point underneath it comes into view.
  box->SetActive(false);
  Step();
  const std::uint32_t floor = PixelAt(renderer->LastFrame(), {0, 0, 0});
  // The floor's own colour has equal channels; the margin leaves room for tinted light.
  EXPECT_NEAR(double(floor >> 24), double((floor >> 16) & 0xFF), 20);  // grey, not red
}

TEST_F(SceneRendererTest, UiPaintsOverTheScene) {
  int paints = 0;
  // The listener runs once per drawn frame, so two steps must count two paints.
  renderer->PaintUi.AddListener([&](engine::UiRenderer& ui) {
    ++paints;
    ui.Background().Rect({0, 0}, {20, 20}, {0, 1, 0, 1});
  });
  Step(2);
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(renderer->LastFrame().Pixel(5, 5), 0x00FF00FFu);
}

TEST_F(SceneRendererTest, AThrowingPainterIsLoggedAndTheFrameGoesOn) {
  engine::LogCapture log;
  renderer->PaintUi.AddListener([](engine::UiRenderer&) { throw std::runtime_error("bad canvas"); });
  // Two frames, so the renderer has to carry on after the first throw as well as survive it.
  Step(2);
  EXPECT_TRUE(log.Contains("render: exception while painting the UI: bad canvas"));
  EXPECT_GT(PixelAt(renderer->LastFrame(), {0, 0.5f, -0.5f}) >> 24, 100u);
}

TEST_F(SceneRendererTest, WithoutAMainCameraOnlyTheDefaultSkyShows) {
  // Only the tag changes. The camera and both meshes still exist, so the empty item list below
  // comes from finding no main camera.
  camera->gameObject().Tag("Untagged");
  Step();
  const engine::Image frame = renderer->LastFrame();
  // Taken from a default view, so the test follows that default if it changes.
  const glm::vec4 sky = engine::RenderView{}.ClearColor;
  // Adds a half before truncating, which rounds to the nearest byte: 0.5 gives 127.5, then 128.
  auto byte = [](float v) { return std::uint32_t(v * 255 + 0.5f); };
  const std::uint32_t expected = byte(sky.r) << 24 | byte(sky.g) << 16 | byte(sky.b) << 8 | 0xFF;
  EXPECT_EQ(frame.Pixel(80, 60), expected);
  EXPECT_TRUE(renderer->LastItems().empty());
}

TEST_F(SceneRendererTest, DetachedRendererNoLongerDraws) {
  Step();
  renderer->Detach();
  EXPECT_FALSE(renderer->Attached());
  Step();  // no hook left: must not touch the freed GL objects
  EXPECT_TRUE(renderer->LastFrame().Empty());
}

TEST_F(SceneRendererTest, ClosingItsWindowDetachesIt) {
  // The fixture has attached the renderer to the shared window; it is released here so it can
  // attach to a second one.
  renderer->Detach();
  engine::WindowOptions options;
  options.Hidden = true;
  options.Width = 64;
  options.Height = 48;
  options.Samples = 0;
  auto opened = herd::test::OpenWarmWindow(options);
  ASSERT_TRUE(opened) << opened.Error();
  // The test holds the only owner, so resetting it below is what closes the window.
  std::unique_ptr<engine::Window> own = std::move(*opened);
  engine::SceneRendererOptions offscreen;
  offscreen.Offscreen = true;
  const engine::Result<void> attached = renderer->Attach(*own, offscreen);
  ASSERT_TRUE(attached) << attached.Error();
  Step();
  // 64 and not 160 proves that the frame came from the new window.
  EXPECT_EQ(renderer->LastFrame().Width, 64);
  own.reset();
  // The closed window's GL context went with it, so the shared one is made current before anything
  // else runs.
  herd::test::MakeSharedGlCurrent();
  EXPECT_FALSE(renderer->Attached());
  Step();
}

}  // namespace
