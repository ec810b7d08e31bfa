/*
 * Checks how a detail level group turns a camera's view of it into one shown set of objects. The
 * fixture hands four children of one root to the group; the tests drive it by a height, by a level
 * number or through a main camera, and read the outcome from the children's own active flags.
 * Levels count from 0, the most detailed, and the number equal to the level count stands for
 * culled.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/DetailLevels.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"

namespace {

using engine::DetailLevel;
using engine::DetailLevels;
using engine::GameObject;

/// A group with three levels: High (0.6), Low (0.3) and Flat (0.1); Low and Flat share "Shared".
class DetailLevelsTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    root = &GameObject::Create("Tree");
    high = &GameObject::Create("High", &root->transform());
    low = &GameObject::Create("Low", &root->transform());
    shared = &GameObject::Create("Shared", &root->transform());
    flat = &GameObject::Create("Flat", &root->transform());
    group = &root->AddComponent<DetailLevels>();
    group->Levels({Level(0.6f, {high}), Level(0.3f, {low, shared}), Level(0.1f, {flat, shared})});
  }

  static DetailLevel Level(float height, std::vector<GameObject*> objects) {
    DetailLevel level;
    level.screenRelativeTransitionHeight = height;
    level.fadeTransitionWidth = 0.2f;
    for (GameObject* go : objects) level.objects.emplace_back(go);
    return level;
  }

  // Lists in a fixed order, High, Low, Shared, Flat, whatever order a level names its objects in,
  // so level 2, given as flat then shared, reads {Shared, Flat}.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (GameObject* go : {high, low, shared, flat})
      if (go->ActiveSelf()) out.push_back(go->Name());
    return out;
  }

  engine::Camera& MakeMainCamera(float distance) {
    GameObject& go = GameObject::Create("Camera");
    go.Tag(engine::Camera::MainTag);
    go.transform().Position({0, 0, -distance});
    return go.AddComponent<engine::Camera>();  // 60 degrees: relative height 0.866 / distance
  }

  GameObject* root = nullptr;
  GameObject* high = nullptr;
  GameObject* low = nullptr;
  GameObject* shared = nullptr;
  GameObject* flat = nullptr;
  DetailLevels* group = nullptr;
};

TEST_F(DetailLevelsTest, ShowsLevelZeroUntilARendererPicks) {
  EXPECT_EQ(group->CurrentLevel(), 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"High"}));
  Step(5);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"High"}));
}

TEST_F(DetailLevelsTest, LevelForAProjectedHeight) {
  struct Case {
    float height;
    int level;
  };
  // A height equal to a transition still belongs to that level: 0.6 is level 0 and 0.1 is level 2.
  // Below the last transition, 0.05 gives 3, which is culled.
  const Case cases[] = {{0.9f, 0}, {0.6f, 0}, {0.45f, 1}, {0.3f, 1}, {0.2f, 2}, {0.1f, 2}, {0.05f, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(group->LevelFor(c.height), c.level);
  }
}

TEST_F(DetailLevelsTest, ShowingALevelShowsItsObjectsOnlyAndCullingHidesAll) {
  struct Case {
    int level;
    std::vector<std::string> shown;
  };
  // Each case starts from the level the one before left showing. Shared stays on from 1 to 2, 0
  // brings High back after culling, and 7, past the last level, hides everything as 3 does.
  const Case cases[] = {{1, {"Low", "Shared"}}, {2, {"Shared", "Flat"}}, {3, {}}, {0, {"High"}}, {7, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    group->Show(c.level);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(DetailLevelsTest, PicksFromTheCameraDistance) {
  struct Case {
    float distance;  // relative height = 1 / (2 d tan 30) = 0.866 / d
    int level;
  };
  // The heights are about 0.866, 0.433, 0.173 and 0.043, against transitions of 0.6, 0.3 and 0.1.
  const Case cases[] = {{1, 0}, {2, 1}, {5, 2}, {20, 3}};
  engine::Camera& camera = MakeMainCamera(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    camera.transform().Position({0, 0, -c.distance});
    EXPECT_NEAR(group->ScreenRelativeHeight(camera), 1 / (2 * c.distance * std::tan(glm::radians(30.0f))), 1e-4);
    DetailLevels::PickAll();
    EXPECT_EQ(group->CurrentLevel(), c.level);
  }
}

TEST_F(DetailLevelsTest, ScaleAndSizeEnlargeTheProjectedHeight) {
  engine::Camera& camera = MakeMainCamera(4);
  const float base = group->ScreenRelativeHeight(camera);
  root->transform().LocalScale({1, 2, 1});
  group->size = 1.5f;
  // The y scale of 2 times the size of 1.5 gives the factor 3.
  EXPECT_NEAR(group->ScreenRelativeHeight(camera), base * 3, 1e-5);
}

TEST_F(DetailLevelsTest, WithoutAMainCameraPickAllKeepsLevelZero) {
  // Moves off level 0 first, so the level read below comes from PickAll and not from the starting
  // state.
  group->Show(2);
  DetailLevels::PickAll();
  EXPECT_EQ(group->CurrentLevel(), 0);
}

TEST_F(DetailLevelsTest, LastLevelAtZeroIsNeverCulled) {
  auto levels = group->Levels();
  levels.back().screenRelativeTransitionHeight = 0;
  group->Levels(levels);
  EXPECT_FLOAT_EQ(group->Levels().back().fadeTransitionWidth, 0.2f);
  engine::Camera& camera = MakeMainCamera(1000);
  // At distance 1000 the height is about 0.00087, still not below 0, so the last level holds.
  group->Pick(camera);
  EXPECT_EQ(group->CurrentLevel(), 2);
}

TEST_F(DetailLevelsTest, LevelsComeFromContentWithPathsOfTheSameFile) {
  content.Write("templates/bush.json", R"({"name": "Bush",
    "components": [{"type": "DetailLevels", "fields": {"size": 2, "levels": [
      {"screenRelativeTransitionHeight": 0.5, "objects": ["Near"]},
      {"screenRelativeTransitionHeight": 0.05, "fadeTransitionWidth": 0.1, "objects": ["Far"]}]}}],
    "children": [{"name": "Near"}, {"name": "Far"}]})");
  GameObject& bush = engine::Content::Instantiate("templates/bush.json");
  auto* levels = bush.GetComponent<DetailLevels>();
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->LevelCount(), 2);
  EXPECT_FLOAT_EQ(levels->size, 2);
  // The names in "objects" lead to children of the object holding the component, and level 0 is
  // already the one shown after loading.
  EXPECT_TRUE(bush.transform().Find("Near")->gameObject().ActiveSelf());
  EXPECT_FALSE(bush.transform().Find("Far")->gameObject().ActiveSelf());
}

}  // namespace
