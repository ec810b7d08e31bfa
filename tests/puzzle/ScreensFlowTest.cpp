#include <gtest/gtest.h>

#include <string>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "engine/Prefs.h"
#include "puzzle/UIGameManager.h"
#include "support/PuzzleScene.h"

namespace herd::test {
namespace {

/// A level played as a person plays it: through the screens' graph of the shipped scene and
/// taps on the glass, which the interface or the physics ray picks up.
class ScreensFlowTest : public PuzzleSceneTest {
 protected:
  engine::GameObject* Find(const std::string& path) { return app->ActiveScene().Find(path); }
  bool Shown(const std::string& path) {
    engine::GameObject* go = Find(path);
    return go && go->ActiveInHierarchy();
  }
  void TapAt(glm::vec2 point) {
    engine::Input::QueueTap(point);
    Step(2);
  }
  void PressButton(const std::string& path) {
    ASSERT_TRUE(Shown(path)) << path;
    TapAt(Find(path)->GetComponent<engine::UiRect>()->ScreenRect().Center());
  }
  /// Taps the animal at its screen point once the camera's ray meets it first.
  void TapOnScreen(AnimalBody& animal) {
    engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    for (int tries = 0; tries < 600; ++tries) {
      const glm::vec3 p = camera->WorldToScreenPoint(animal.transform().Position() + glm::vec3(0, 0.75f, 0));
      const auto hit = engine::Physics::Current().Raycast(camera->ScreenPointToRay({p.x, p.y}));
      if (p.z > 0 && hit && &hit->collider->gameObject() == &animal.gameObject()) {
        TapAt({p.x, p.y});
        return;
      }
      Step();
    }
    FAIL() << "the animal never came clear of the others";
  }
};

TEST_F(ScreensFlowTest, ALevelFromTheStartScreenToTheNextLevel) {
  LoadLevel(0, 5);
  EXPECT_TRUE(Shown("Screens/Start Screen"));
  EXPECT_FALSE(Shown("Screens/End Screen"));
  EXPECT_FALSE(Shown("Screens/Counter/Killer Row"));
  RunFor(0.5f);
  for (AnimalBody* a : Herd()) EXPECT_FALSE(a->gameObject().ActiveSelf());

  PressButton("Screens/Start Screen/Play Button");
  EXPECT_FALSE(Shown("Screens/Start Screen"));
  EXPECT_TRUE(app->ActiveScene().Variables().IsTrue("GameType"));
  RunFor(3.1f);
  for (AnimalBody* a : Herd()) EXPECT_TRUE(a->gameObject().ActiveInHierarchy());
  // The counter shows one killer icon and the allowance of two.
  EXPECT_EQ(Find("Screens/Counter/Killer Row")->transform().ChildCount(), 1u);
  EXPECT_EQ(Find("Screens/Counter/Normal Row")->transform().ChildCount(), 2u);

  AnimalBody* killer = Killers().at(0);
  TapOnScreen(*killer);
  ASSERT_TRUE(Game().Result().has_value());
  EXPECT_TRUE(*Game().Result());
  EXPECT_EQ(killer->CurrentState(), AnimalType::Dead);
  RunFor(0.2f);
  EXPECT_TRUE(Find("Screens/Counter/Killer Row")->transform().GetChild(0).GetChild(0).gameObject().ActiveSelf());
  EXPECT_TRUE(Shown("Screens/End Screen"));
  EXPECT_EQ(Find("Screens/End Screen/Result")->GetComponent<engine::UiText>()->Text(), "Herd saved!");
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 1);

  const PuzzleManager* before = &Game();
  PressButton("Screens/End Screen/Next Button");
  Step();
  ASSERT_NE(&Game(), before);
  EXPECT_EQ(LevelIndex(), 1);
  EXPECT_EQ(Herd().size(), 5u);
  EXPECT_TRUE(Shown("Screens/Start Screen"));
  EXPECT_FALSE(Shown("Screens/End Screen"));
  EXPECT_FALSE(app->ActiveScene().Variables().IsTrue("GameType"));
  EXPECT_FALSE(Game().Result().has_value());
}

TEST_F(ScreensFlowTest, ALostLevelShowsItsResultAndReplaysTheSameIndex) {
  LoadLevel(0, 6);
  PressButton("Screens/Start Screen/Play Button");
  // Nobody taps: the killer eats its allowance.
  for (int i = 0; i < 60 * 60 && !Game().Result(); ++i) Step();
  ASSERT_TRUE(Game().Result().has_value());
  EXPECT_FALSE(*Game().Result());
  Step();
  EXPECT_TRUE(Shown("Screens/End Screen"));
  EXPECT_EQ(Find("Screens/End Screen/Result")->GetComponent<engine::UiText>()->Text(), "The killers won");
  PressButton("Screens/End Screen/Next Button");
  Step();
  EXPECT_EQ(LevelIndex(), 0);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 0);
}

}  // namespace
}  // namespace herd::test
