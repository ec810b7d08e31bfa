#include <gtest/gtest.h>

#include <string>

#include "engine/camera/Camera.h"
#include "engine/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "engine/Prefs.h"
#include "puzzle/CameraFollowerCenter.h"
#include "puzzle/KillerReveal.h"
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
  std::string Text(const std::string& path) { return Find(path)->GetComponent<engine::UiText>()->Text(); }
  void TapAt(glm::vec2 point) {
    engine::Input::QueueTap(point);
    Step(2);
  }
  void PressButton(const std::string& path) {
    // ASSERT leaves just this helper, not the calling test, so a hidden button is reported and its
    // tap is left out while the test carries on.
    ASSERT_TRUE(Shown(path)) << path;
    TapAt(Find(path)->GetComponent<engine::UiRect>()->ScreenRect().Center());
  }
  /// Taps the animal at its screen point once the camera's ray meets it first.
  void TapOnScreen(AnimalBody& animal) {
    engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    for (int tries = 0; tries < 600; ++tries) {
      // Aims 0.75 above the animal's origin and sends a ray back through that pixel. The tap is
      // queued in the same step as the check, before the animals can move on; otherwise one step
      // passes and the aim is worked out afresh, up to 600 times. A depth of zero or less is
      // refused as not in front of the camera.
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

  EXPECT_EQ(Text("Screens/Start Screen/Level"), "Level 1");
  PressButton("Screens/Start Screen/Play Button");
  EXPECT_FALSE(Shown("Screens/Start Screen"));
  EXPECT_EQ(Text("Screens/Level"), "Level 1");
  EXPECT_TRUE(app->ActiveScene().Variables().IsTrue("GameType"));
  RunFor(3.1f);
  for (AnimalBody* a : Herd()) EXPECT_TRUE(a->gameObject().ActiveInHierarchy());
  // The counter shows the killers, the meals and the wrong taps the shipped first level allows
  // (a row past the counter's most icons as one icon and its number).
  const Difficulty first = ShippedDifficulty(0);
  const int most = Find("Screens/Counter")->GetComponent<UIGameManager>()->maxIcons;
  auto shown = [most](int count) { return static_cast<size_t>(most > 0 && count > most ? 2 : count); };
  EXPECT_EQ(Find("Screens/Counter/Killer Row")->transform().ChildCount(), shown(first.killers));
  EXPECT_EQ(Find("Screens/Counter/Normal Row")->transform().ChildCount(), shown(first.allowance));
  EXPECT_EQ(Find("Screens/Counter/Wrong Row")->transform().ChildCount(), shown(first.misses));

  AnimalBody* killer = Killers().at(0);
  TapOnScreen(*killer);
  ASSERT_TRUE(Game().Result().has_value());
  EXPECT_TRUE(*Game().Result());
  EXPECT_EQ(killer->CurrentState(), AnimalType::Dead);
  RunFor(0.2f);
  EXPECT_TRUE(Find("Screens/Counter/Killer Row")->transform().GetChild(0).GetChild(0).gameObject().ActiveSelf());
  EXPECT_TRUE(Find("Effects")->GetComponent<KillerReveal>()->Shown().empty()) << "a win reveals nothing";
  // The kill reads first: the end screen waits a beat.
  EXPECT_FALSE(Shown("Screens/End Screen"));
  RunFor(0.85f);
  EXPECT_TRUE(Shown("Screens/End Screen"));
  EXPECT_EQ(Text("Screens/End Screen/Result"), "Herd saved!");
  EXPECT_EQ(Text("Screens/End Screen/Next Button/Label"), "Next");
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 1);
  EXPECT_EQ(Text("Screens/End Screen/Level"), "Level 1") << "the level played, not the one to come";

  // Next plays the next level at once: no start card between levels.
  const PuzzleManager* before = &Game();
  PressButton("Screens/End Screen/Next Button");
  Step();
  ASSERT_NE(&Game(), before);
  EXPECT_EQ(LevelIndex(), 1);
  EXPECT_EQ(static_cast<int>(Herd().size()), ShippedDifficulty(1).herd);
  EXPECT_FALSE(Shown("Screens/Start Screen"));
  EXPECT_FALSE(Shown("Screens/End Screen"));
  EXPECT_FALSE(Game().Result().has_value());
  RunFor(0.2f);
  EXPECT_TRUE(app->ActiveScene().Variables().IsTrue("GameType"));
  EXPECT_FALSE(Shown("Screens/Start Screen"));
  EXPECT_EQ(Text("Screens/Level"), "Level 2");
  RunFor(3.1f);
  for (AnimalBody* a : Herd()) EXPECT_TRUE(a->gameObject().ActiveInHierarchy()) << "the herd has dropped in";

  // A restart from the pause panel shows the start card again.
  PressButton("Screens/Pause Button");
  PressButton("Screens/Pause Screen/Restart Button");
  Step();
  RunFor(0.5f);
  EXPECT_TRUE(Shown("Screens/Start Screen"));
  EXPECT_FALSE(app->ActiveScene().Variables().IsTrue("GameType"));
}

TEST_F(ScreensFlowTest, ALostLevelShowsItsResultAndReplaysTheSameIndex) {
  LoadLevel(0, 6);
  PressButton("Screens/Start Screen/Play Button");
  // Nobody taps: the killer eats its allowance.
  for (int i = 0; i < 60 * 60 && !Game().Result(); ++i) Step();
  ASSERT_TRUE(Game().Result().has_value());
  EXPECT_FALSE(*Game().Result());
  Step();
  // The killers the player missed are shown first: a glow under each, its icon above it, the
  // camera's target among them; the end card waits for the player to take it in.
  const auto* reveal = Find("Effects")->GetComponent<KillerReveal>();
  ASSERT_NE(reveal, nullptr);
  EXPECT_EQ(static_cast<int>(reveal->Shown().size()), Game().AnimalsCount()[1]);
  EXPECT_GT(reveal->Shown().size(), 0u);
  for (const auto& killer : reveal->Shown()) EXPECT_TRUE(killer->killer);
  int icons = 0;
  for (size_t i = 0; i < Find("Screens")->transform().ChildCount(); ++i)
    icons += Find("Screens")->transform().GetChild(i).gameObject().Name() == "Killer Icon";
  EXPECT_EQ(icons, static_cast<int>(reveal->Shown().size()));
  EXPECT_TRUE(Find("Camera Target")->GetComponent<CameraFollowerCenter>()->temporary);
  EXPECT_FALSE(Shown("Screens/End Screen"));
  RunFor(1.5f);
  EXPECT_FALSE(Shown("Screens/End Screen"));
  RunFor(1.0f);
  EXPECT_TRUE(Shown("Screens/End Screen"));
  EXPECT_EQ(Text("Screens/End Screen/Result"), "The killers won");
  EXPECT_EQ(Text("Screens/End Screen/Next Button/Label"), "Retry");
  PressButton("Screens/End Screen/Next Button");
  Step();
  EXPECT_EQ(LevelIndex(), 0);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 0);
  RunFor(0.2f);
  EXPECT_FALSE(Shown("Screens/Start Screen")) << "Retry replays at once";
  EXPECT_TRUE(app->ActiveScene().Variables().IsTrue("GameType"));
}

// Without a reload the same scene goes on: its decor keeps moving and the next level plays at
// once, as after a reload.
TEST_F(ScreensFlowTest, WithoutAReloadTheNextLevelPlaysAtOnceWithTheDecorMoving) {
  EditShippedScene([](nlohmann::json& scene) {
    for (auto& object : scene["objects"])
      if (object["name"] == "Game Manager") object["components"][0]["fields"]["reloadScene"] = false;
  });
  LoadLevel(0, 5);
  PressButton("Screens/Start Screen/Play Button");
  RunFor(3.1f);
  TapOnScreen(*Killers().at(0));
  ASSERT_TRUE(Game().Result().has_value());
  RunFor(1.1f);
  const PuzzleManager* before = &Game();
  const glm::vec3 cloud = Find("Decor/Cloud 1")->transform().Position();
  const glm::vec3 farmer = Find("Decor/Farmer")->transform().Position();
  PressButton("Screens/End Screen/Next Button");
  Step();
  EXPECT_EQ(&Game(), before);
  EXPECT_EQ(LevelIndex(), 1);
  EXPECT_FALSE(Shown("Screens/Start Screen"));
  EXPECT_FALSE(Shown("Screens/End Screen"));
  EXPECT_TRUE(app->ActiveScene().Variables().IsTrue("GameType"));
  EXPECT_EQ(Text("Screens/Level"), "Level 2");
  RunFor(3.1f);
  EXPECT_NE(Find("Decor/Cloud 1")->transform().Position(), cloud);
  EXPECT_NE(Find("Decor/Farmer")->transform().Position(), farmer);
  ASSERT_EQ(static_cast<int>(Herd().size()), ShippedDifficulty(1).herd);
  for (AnimalBody* a : Herd()) EXPECT_TRUE(a->gameObject().ActiveInHierarchy());
}

TEST_F(ScreensFlowTest, TheFirstStartShowsTheHintUntilPlayHasStartedOnce) {
  LoadLevel(0, 5);
  EXPECT_TRUE(Shown("Screens/Start Screen/First Hint"));
  PressButton("Screens/Start Screen/Play Button");
  EXPECT_EQ(engine::Prefs::GetInt("hintSeen"), 1);
  LoadLevel(0, 5);  // the next start, progress kept
  // The hint sits under the start screen, so that must be showing for the hint's absence to mean
  // anything.
  EXPECT_TRUE(Shown("Screens/Start Screen"));
  EXPECT_FALSE(Shown("Screens/Start Screen/First Hint"));
}

// A click as fast as a mouse makes it: press and release within one frame. The button acts and
// hides; the press was the interface's, so the scene behind gets no tap (no ripple, no tick, no
// animal tested), even though the button has gone by the time the scene's taps are handed out.
TEST_F(ScreensFlowTest, AButtonReleasedInItsPressFrameNeverTapsTheScene) {
  auto click = [&](const std::string& path) {
    ASSERT_TRUE(Shown(path)) << path;
    const glm::vec2 at = Find(path)->GetComponent<engine::UiRect>()->ScreenRect().Center();
    engine::Input::QueuePointerDown(at);
    engine::Input::QueuePointerUp(at);
    Step(2);
  };
  auto tested = [&] {
    int n = 0;
    for (AnimalBody* a : Herd()) n += a->CurrentState() == AnimalType::Click || a->CurrentState() == AnimalType::Dead;
    return n;
  };
  struct Case {
    const char* button;
    std::function<void()> before;
    const char* hidden;
  };
  const Case cases[] = {
      {"Screens/Start Screen/Play Button", [&] { LoadLevel(5, 5); }, "Screens/Start Screen"},
      {"Screens/Pause Screen/Resume Button", [&] {
         LoadLevel(5, 5);
         PressButton("Screens/Start Screen/Play Button");
         RunFor(3.2f);
         PressButton("Screens/Pause Button");
       }, "Screens/Pause Screen"},
      {"Screens/Pause Screen/Restart Button", [&] {
         LoadLevel(5, 5);
         PressButton("Screens/Start Screen/Play Button");
         RunFor(3.2f);
         PressButton("Screens/Pause Button");
       }, "Screens/Pause Screen"},
      {"Screens/End Screen/Next Button", [&] {
         LoadLevel(5, 5);
         PressButton("Screens/Start Screen/Play Button");
         RunFor(3.2f);
         for (AnimalBody* k : Killers()) Tap(*k);
         RunFor(1.2f);
       }, "Screens/End Screen"},
  };
  int sceneTaps = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    c.before();  // a fresh application each time, with physics of its own
    sceneTaps = 0;
    engine::Physics::Current().Tapped.AddListener([&](const engine::TapReport&) { ++sceneTaps; });
    const int testedBefore = tested();
    click(c.button);
    EXPECT_FALSE(Shown(c.hidden)) << "the click acted";
    EXPECT_EQ(sceneTaps, 0) << "the scene saw the press";
    EXPECT_EQ(tested(), testedBefore);
  }
}

}  // namespace
}  // namespace herd::test
