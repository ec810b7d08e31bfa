#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "render/GlTestContext.h"

namespace {

using engine::DrawItem;
using engine::MeshShape;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Rgb {
  float r, g, b;
};

enum class Handedness { Right, Left };
void PrintTo(Handedness h, std::ostream* out) { *out << (h == Handedness::Right ? "right-handed" : "left-handed"); }

/// A camera 3 m up and 6 m back, looking at the middle of a unit box that stands on the floor;
/// built with right-handed matrices, or left-handed ones as the engine's cameras use (which
/// mirror the picture and so turn every triangle's winding on screen).
class RendererTest : public ::testing::TestWithParam<Handedness> {
 protected:
  void SetUp() override {
    HERD_REQUIRE_GL();
    const engine::Result<void> ready = renderer.Init();
    ASSERT_TRUE(ready) << ready.Error();
    auto created = engine::RenderTarget::Create(kWidth, kHeight, 0);
    ASSERT_TRUE(created) << created.Error();
    target = std::move(*created);
    const glm::vec3 eye(0, 3, 6), centre(0, 0.5f, 0), up(0, 1, 0);
    const float fov = glm::radians(45.0f), aspect = float(kWidth) / kHeight;
    if (GetParam() == Handedness::Right) {
      view.View = glm::lookAtRH(eye, centre, up);
      view.Projection = glm::perspectiveRH_NO(fov, aspect, 0.1f, 100.0f);
    } else {
      view.View = glm::lookAtLH(eye, centre, up);
      view.Projection = glm::perspectiveLH_NO(fov, aspect, 0.1f, 100.0f);
    }
    view.ClearColor = {0.2f, 0.4f, 0.8f, 1.0f};  // exactly 51, 102, 204
    engine::Lighting light;
    light.Direction = {1, -1, 0};  // shadows fall towards +x, one metre per metre of height
    renderer.Light(light);
  }

  static DrawItem Floor() {
    DrawItem floor;
    floor.Shape = MeshShape::Plane;
    floor.World = glm::scale(glm::mat4(1), glm::vec3(20, 1, 20));
    floor.Color = {0.5f, 0.5f, 0.5f, 1};
    floor.CastsShadow = false;
    return floor;
  }

  static DrawItem RedBox(glm::vec3 scale = glm::vec3(1)) {
    DrawItem box;
    box.Shape = MeshShape::Box;
    box.World = glm::scale(glm::translate(glm::mat4(1), glm::vec3(0, 0.5f, 0)), scale);
    box.Color = {1, 0, 0, 1};
    return box;
  }

  static DrawItem UnlitQuad(float z, glm::vec4 color, float size = 1) {
    DrawItem quad;
    quad.Shape = MeshShape::Quad;
    // Faces the camera: turned towards it about X by the camera's downward look.
    const float pitch = std::atan2(2.5f, 6.0f - z);
    quad.World = glm::scale(
        glm::rotate(glm::translate(glm::mat4(1), glm::vec3(0, 0.5f, z)), -pitch, {1, 0, 0}),
        glm::vec3(size));
    quad.Color = color;
    quad.Unlit = true;
    quad.CastsShadow = false;
    return quad;
  }

  engine::Image Draw(const std::vector<DrawItem>& items) {
    target->Bind();
    renderer.Render(view, items, kWidth, kHeight);
    engine::Image image = target->ReadPixels();
    if (const char* dump = std::getenv("HERD_TEST_DUMP_DIR")) {  // to look at a failing picture
      std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      std::replace(name.begin(), name.end(), '/', '-');
      (void)engine::Image::SavePng(image, std::string(dump) + "/" + name + ".png");
    }
    return image;
  }

  /// Where a world point lands in the picture (column, row from the top).
  glm::ivec2 PixelOf(glm::vec3 world) const {
    const glm::vec3 p = glm::project(world, view.View, view.Projection, glm::vec4(0, 0, kWidth, kHeight));
    return {int(std::floor(p.x)), kHeight - 1 - int(std::floor(p.y))};
  }

  /// The mean color of the 3x3 pixels around a world point, 0..255.
  Rgb At(const engine::Image& image, glm::vec3 world) const {
    const glm::ivec2 c = PixelOf(world);
    Rgb sum{0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        sum.r += image.Channel(c.x + dx, c.y + dy, 0) / 9.0f;
        sum.g += image.Channel(c.x + dx, c.y + dy, 1) / 9.0f;
        sum.b += image.Channel(c.x + dx, c.y + dy, 2) / 9.0f;
      }
    return sum;
  }

  engine::Renderer renderer;
  std::unique_ptr<engine::RenderTarget> target;
  engine::RenderView view;
};

// Floor points the box cannot hide from this camera: one in the box's shadow, one beside it.
const glm::vec3 kInShadow{1.2f, 0, 0};
const glm::vec3 kBesideShadow{1.2f, 0, 2.0f};

TEST_P(RendererTest, RedBoxOnGreyFloorUnderSky) {
  const engine::Image image = Draw({Floor(), RedBox()});
  ASSERT_EQ(image.Width, kWidth);
  ASSERT_EQ(image.Height, kHeight);

  const Rgb box = At(image, {0, 0.5f, 0.5f});  // the middle of the front face
  EXPECT_GT(box.r, 150);
  EXPECT_LT(box.g, 60);
  EXPECT_LT(box.b, 60);

  const Rgb floor = At(image, {-1.5f, 0, 2});
  EXPECT_GT(floor.r, 60);
  EXPECT_LT(floor.r, 230);
  EXPECT_NEAR(floor.r, floor.g, 20);
  EXPECT_NEAR(floor.g, floor.b, 25);

  // The top rows look over the floor's far edge into the clear color.
  for (int x : {0, kWidth / 2, kWidth - 1}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(image.Pixel(x, 0), 0x3366CCFFu);
  }
}

TEST_P(RendererTest, ShadowFallsAwayFromTheLightOntoTheFloor) {
  const engine::Image image = Draw({Floor(), RedBox()});
  const Rgb shadow = At(image, kInShadow);
  const Rgb lit = At(image, kBesideShadow);
  EXPECT_LT(shadow.r, 0.85f * lit.r);
  EXPECT_LT(shadow.g, 0.85f * lit.g);
  // Towards the light there is none.
  const Rgb otherSide = At(image, {-1.2f, 0, 0});
  EXPECT_NEAR(otherSide.g, lit.g, 12);
}

// Shadows are drawn with one winding only, which must not lose the shadow of a mirrored item or
// of a flat one turned away from the light.
TEST_P(RendererTest, EveryCasterDropsItsShadowWhateverItsWindingOrSide) {
  auto standing = [](MeshShape shape, float turnDegrees, glm::vec3 axis, glm::vec3 scale) {
    DrawItem item = RedBox();
    item.Shape = shape;
    item.World = glm::scale(glm::rotate(item.World, glm::radians(turnDegrees), axis), scale);
    return item;
  };
  struct Case {
    const char* name;
    DrawItem caster;
  };
  const Case cases[] = {
      {"box", RedBox()},
      {"mirrored box", RedBox({-1, 1, 1})},
      {"mirrored sphere", standing(MeshShape::Sphere, 0, {0, 1, 0}, {-1.5f, 1.5f, 1.5f})},
      {"quad facing the light", standing(MeshShape::Quad, -90, {0, 1, 0}, glm::vec3(2))},
      {"quad turned away", standing(MeshShape::Quad, 90, {0, 1, 0}, glm::vec3(2))},
      {"plane facing up", standing(MeshShape::Plane, 0, {1, 0, 0}, {2, 1, 1})},
      {"plane upside down", standing(MeshShape::Plane, 180, {1, 0, 0}, {2, 1, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::Image image = Draw({Floor(), c.caster});
    const Rgb shadow = At(image, kInShadow);
    const Rgb lit = At(image, kBesideShadow);
    EXPECT_LT(shadow.g, 0.85f * lit.g);
  }
}

TEST_P(RendererTest, OverlappingShadowsDarkenOnce) {
  const Rgb once = At(Draw({Floor(), RedBox()}), kInShadow);
  const Rgb twice = At(Draw({Floor(), RedBox(), RedBox(), RedBox(glm::vec3(1.1f, 0.9f, 1.1f))}), kInShadow);
  EXPECT_NEAR(twice.r, once.r, 2);
  EXPECT_NEAR(twice.g, once.g, 2);
  EXPECT_NEAR(twice.b, once.b, 2);
}

TEST_P(RendererTest, ShadowsLandOnlyOnReceivers) {
  DrawItem box = RedBox();
  DrawItem floor = Floor();
  floor.ReceivesShadow = false;
  const Rgb refused = At(Draw({floor, box}), kInShadow);
  box.CastsShadow = false;
  const Rgb none = At(Draw({floor, box}), kInShadow);
  EXPECT_NEAR(refused.g, none.g, 2);

  // With no floor at all the shadow has nothing to land on: the sky shows.
  const engine::Image sky = Draw({RedBox()});
  const glm::ivec2 p = PixelOf(kInShadow);
  EXPECT_EQ(sky.Pixel(p.x, p.y), 0x3366CCFFu);
}

TEST_P(RendererTest, UnlitItemsKeepTheirExactColor) {
  const engine::Image image = Draw({Floor(), UnlitQuad(2, {0, 1, 0, 1})});
  const glm::ivec2 p = PixelOf({0, 0.5f, 2});
  EXPECT_EQ(image.Pixel(p.x, p.y), 0x00FF00FFu);
}

TEST_P(RendererTest, BlendedItemsDrawOverOpaqueOnesWhateverTheirOrder) {
  // The see-through quad comes first in the list and nearer the camera.
  const engine::Image image = Draw({UnlitQuad(2, {1, 1, 1, 0.5f}), UnlitQuad(1, {1, 0, 0, 1}, 4)});
  const Rgb mixed = At(image, {0, 0.5f, 2});
  EXPECT_NEAR(mixed.r, 255, 2);
  EXPECT_NEAR(mixed.g, 128, 3);
  EXPECT_NEAR(mixed.b, 128, 3);
}

TEST_P(RendererTest, MirroredItemsAreNotTurnedInsideOut) {
  const Rgb plain = At(Draw({Floor(), RedBox()}), {0, 0.5f, 0.5f});
  const Rgb mirrored = At(Draw({Floor(), RedBox({-1, 1, 1})}), {0, 0.5f, 0.5f});
  EXPECT_NEAR(mirrored.r, plain.r, 3);
  EXPECT_NEAR(mirrored.g, plain.g, 3);
}

TEST_P(RendererTest, EveryShapeCoversTheMiddleOfTheView) {
  for (int s = 0; s < engine::kMeshShapeCount; ++s) {
    const auto shape = static_cast<MeshShape>(s);
    SCOPED_TRACE(std::string(engine::MeshShapeName(shape)));
    DrawItem item = UnlitQuad(2, {1, 1, 0, 1});  // faces the camera: one-sided shapes show too
    item.Shape = shape;
    if (shape == MeshShape::Plane)  // a Plane faces +Y: stand it up towards the camera
      item.World = item.World * glm::rotate(glm::mat4(1), glm::radians(90.0f), {1, 0, 0});
    const engine::Image image = Draw({item});
    const glm::ivec2 p = PixelOf({0, 0.5f, 2});
    EXPECT_EQ(image.Pixel(p.x, p.y), 0xFFFF00FFu);
  }
}

TEST_P(RendererTest, MultisampledTargetResolvesToTheSamePicture) {
  auto created = engine::RenderTarget::Create(kWidth, kHeight, 4);
  ASSERT_TRUE(created) << created.Error();
  const std::unique_ptr<engine::RenderTarget> msaa = std::move(*created);
  msaa->Bind();
  renderer.Render(view, std::vector<DrawItem>{Floor(), RedBox()}, kWidth, kHeight);
  const engine::Image smooth = msaa->ReadPixels();
  const engine::Image plain = Draw({Floor(), RedBox()});
  const Rgb a = At(smooth, {0, 0.5f, 0.5f});
  const Rgb b = At(plain, {0, 0.5f, 0.5f});
  EXPECT_NEAR(a.r, b.r, 3);
  EXPECT_NEAR(a.g, b.g, 3);
  EXPECT_EQ(smooth.Pixel(0, 0), 0x3366CCFFu);
}

TEST_P(RendererTest, CountsOneDrawPerKindAndPass) {
  std::vector<DrawItem> items;
  for (int i = 0; i < 50; ++i) items.push_back(RedBox());
  for (int i = 0; i < 30; ++i) {
    DrawItem sphere = RedBox();
    sphere.Shape = MeshShape::Sphere;
    items.push_back(sphere);
  }
  items.push_back(Floor());
  Draw(items);
  // Opaque: boxes, spheres, floor; shadows: boxes, spheres.
  EXPECT_EQ(renderer.LastStats().DrawCalls, 5);
  EXPECT_EQ(renderer.LastStats().ShadowCasters, 80);
  EXPECT_EQ(renderer.LastStats().Items, 81);
}

// A draw covers a run of at most 64 items of a kind: each run reads its own items, so every
// item of a long run is where it belongs, the last ones too.
TEST_P(RendererTest, ManyItemsOfAKindEachLandWhereTheyBelong) {
  std::vector<DrawItem> items{Floor()};
  std::vector<glm::vec3> centres;
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 15; ++column) {
      const glm::vec3 centre(-1.4f + 0.2f * column, 0.06f, -0.9f + 0.2f * row);
      DrawItem box = RedBox(glm::vec3(0.12f));
      box.World = glm::scale(glm::translate(glm::mat4(1), centre), glm::vec3(0.12f));
      box.Unlit = true;
      items.push_back(box);
      centres.push_back(centre + glm::vec3(0, 0.06f, 0));
    }
  const engine::Image image = Draw(items);
  // Opaque: the floor, then the boxes in runs of 64, 64 and 22; their shadows likewise.
  EXPECT_EQ(renderer.LastStats().DrawCalls, 1 + 3 + 3);
  EXPECT_EQ(renderer.LastStats().Items, 151);
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const Rgb c = At(image, centres[i]);
    EXPECT_TRUE(c.r > 240 && c.g < 15 && c.b < 15) << "box " << i << ": " << c.r << ", " << c.g << ", " << c.b;
  }
}

INSTANTIATE_TEST_SUITE_P(BothHands, RendererTest,
                         ::testing::Values(Handedness::Right, Handedness::Left),
                         [](const auto& info) {
                           return info.param == Handedness::Right ? "RightHanded" : "LeftHanded";
                         });

}  // namespace
