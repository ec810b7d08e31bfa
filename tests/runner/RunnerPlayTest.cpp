#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/Transform.h"
#include "engine/path/PathHolder.h"
#include "input/PlayerInputController.h"
#include "runner/LaneRunner.h"
#include "runner/LevelController.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunnerGame.h"
#include "runner/RunnerScreens.h"
#include "runner/RunwayGenerator.h"
#include "engine/Scene.h"
#include "engine/Variables.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiText.h"
#include "support/AppFixture.h"

namespace {

class RunnerPlayTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp(true);
    engine::Input::Reset();
    app->LoadSceneNow(*app->BuildIndexOf("runner"));
  }
  void TearDown() override {
    engine::Input::Reset();
    AppTest::TearDown();
  }
  static void Tap() {
    engine::Input::QueuePointerDown({270, 400});
    engine::Input::QueueFrameBreak();
    engine::Input::QueuePointerUp({270, 400});
    engine::Input::QueueFrameBreak();
  }
  static std::string Text(const engine::Ref<engine::GameObject>& object) {
    return object->GetComponent<engine::UiText>()->Text();
  }
  static void Swipe(float dx) {
    engine::Input::QueuePointerDown({270, 400});
    engine::Input::QueueFrameBreak();
    engine::Input::QueuePointerMove({270 + dx, 400});
    engine::Input::QueueFrameBreak();
    engine::Input::QueuePointerUp({270 + dx, 400});
    engine::Input::QueueFrameBreak();
  }
};

TEST_F(RunnerPlayTest, ALevelIsBuiltStartsASecondLaterAndTheRunnerFollowsTheLanes) {
  auto* game = dynamic_cast<RunnerGame*>(MapManager::instance.Get());
  ASSERT_NE(game, nullptr);
  LaneRunner& runner = *game->runner;
  const LevelItem& level = LevelController::instance->levelList[0];
  Step();  // the first frame builds the level
  RunwayGenerator& runway = *RunwayGenerator::instance;
  EXPECT_EQ(runway.Points.size(), size_t(level.map.length));
  EXPECT_EQ(runner.obstacles->Obstacles().size(), level.obstacleSetting.size());
  const engine::BezierPath* center = runway.PathCenterCreator()->Path();
  ASSERT_NE(center, nullptr);
  EXPECT_NEAR(glm::length(runner.transform().Position() - center->PointAtTime(0)), 0, 1e-3);
  // Nothing moves, and no swipe counts, before the start signal.
  Swipe(60);
  RunFor(0.9f);
  EXPECT_FALSE(game->Running());
  EXPECT_EQ(runner.Distance(), 0);
  EXPECT_EQ(runner.Lane(), 0);
  RunFor(0.2f);
  ASSERT_TRUE(game->Running());
  EXPECT_TRUE(PlayerInputController::instance->inputStart);
  EXPECT_TRUE(app->ActiveScene().Variables().IsTrue("GameType"));
  // The start card waits for the player: the run begins with the first swipe, which steers too.
  EXPECT_EQ(game->Phase(), RunnerPhase::Ready);
  RunFor(0.5f);
  EXPECT_EQ(runner.Distance(), 0);

  // A swipe right moves one lane over; two swipes left end in the left lane.
  Swipe(60);
  RunFor(0.4f);
  EXPECT_EQ(game->Phase(), RunnerPhase::Running);
  EXPECT_EQ(runner.Lane(), 1);
  EXPECT_NEAR(runner.Offset(), runner.LaneWidth(), 1e-4);
  const float along = runner.Distance();
  EXPECT_NEAR(along, runner.speed * 0.45f, runner.speed * 0.05f);
  Swipe(-60);
  RunFor(0.1f);
  Swipe(-60);
  RunFor(0.4f);
  EXPECT_EQ(runner.Lane(), -1);
  EXPECT_NEAR(runner.Offset(), -runner.LaneWidth(), 1e-4);
  // The player stands on the left lane of the path, a lane's width from the centre path.
  const glm::vec3 onCenter = center->PointAtDistance(runner.Distance());
  EXPECT_NEAR(glm::length(runner.transform().Position() - onCenter), runner.LaneWidth(), 1e-3);
  EXPECT_GT(runner.Distance(), along);
}

TEST_F(RunnerPlayTest, TheEndOfTheRunAdvancesTheLevelAndReloadsTheScene) {
  auto* game = dynamic_cast<RunnerGame*>(MapManager::instance.Get());
  ASSERT_NE(game, nullptr);
  engine::Ref<RunnerGame> first(*game);
  LaneRunner& runner = *game->runner;
  Step();
  // Clear the way: the test is about the end of the run, not about steering.
  for (const auto& placed : runner.obstacles->Obstacles()) placed.object->SetActive(false);
  RunFor(1.1f);
  Tap();
  const float seconds = runner.PathLength() / runner.speed;
  RunFor(seconds + 0.2f);
  EXPECT_EQ(runner.Result(), RunResult::Finished);
  EXPECT_EQ(game->Phase(), RunnerPhase::Finished);
  EXPECT_FALSE(game->Running());
  EXPECT_FALSE(app->ActiveScene().Variables().IsTrue("GameType"));
  EXPECT_EQ(LevelController::instance->levelIndex, 1);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 1);
  EXPECT_NEAR(game->RunSeconds(), seconds, 0.1);
  // "Level complete" with Next, a moment after the finish; the scene waits for the press.
  const RunnerScreens& screens = *app->FindFirst<RunnerScreens>();
  RunFor(screens.cardDelay + 0.1f);
  ASSERT_TRUE(screens.endCard->ActiveInHierarchy());
  EXPECT_EQ(Text(screens.endTitle), "Level complete");
  EXPECT_EQ(Text(screens.endButtonLabel), "Next");
  EXPECT_EQ(Text(screens.levelTexts[2]), "Level 1");
  RunFor(3);
  ASSERT_TRUE(first);
  ASSERT_TRUE(screens.endButton->GetComponent<engine::UiButton>()->Click());
  Step();
  EXPECT_FALSE(first);  // the scene was reloaded
  auto* next = dynamic_cast<RunnerGame*>(MapManager::instance.Get());
  ASSERT_NE(next, nullptr);
  Step();
  EXPECT_EQ(next->PlayedLevel(), 1);
}

}  // namespace

namespace {

TEST_F(RunnerPlayTest, ACrashFlashesThrowsThePlayerBackAndOffersRetryAtTheSameLevel) {
  auto* game = dynamic_cast<RunnerGame*>(MapManager::instance.Get());
  ASSERT_NE(game, nullptr);
  engine::Ref<RunnerGame> first(*game);
  LaneRunner& runner = *game->runner;
  const RunnerScreens& screens = *app->FindFirst<RunnerScreens>();
  RunFor(1.1f);
  EXPECT_TRUE(screens.startCard->ActiveInHierarchy());
  EXPECT_EQ(Text(screens.levelTexts[1]), "Level 1");
  Tap();
  RunFor(0.1f);
  EXPECT_FALSE(screens.startCard->ActiveInHierarchy());
  EXPECT_TRUE(screens.hud->ActiveInHierarchy());
  // Level 1 has a barrier across the centre lane on segment 7: running straight on meets it.
  float crashedAt = 0;
  for (int frame = 0; frame < 60 * 20 && runner.Result() == RunResult::Running; ++frame) {
    Step();
    crashedAt = runner.Distance();
  }
  ASSERT_EQ(runner.Result(), RunResult::Crashed);
  EXPECT_GT(screens.Progress(), 0.2f);
  EXPECT_TRUE(screens.flash->ActiveInHierarchy());
  RunFor(screens.cardDelay + 0.1f);
  EXPECT_LT(runner.Distance(), crashedAt - 0.5f) << "thrown back";
  EXPECT_FALSE(screens.flash->ActiveInHierarchy());
  ASSERT_TRUE(screens.endCard->ActiveInHierarchy());
  EXPECT_EQ(Text(screens.endTitle), "Crashed");
  EXPECT_EQ(Text(screens.endButtonLabel), "Retry");
  EXPECT_EQ(LevelController::instance->levelIndex, 0);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 0);
  screens.endButton->GetComponent<engine::UiButton>()->Click();
  Step(2);
  EXPECT_FALSE(first);
  auto* again = dynamic_cast<RunnerGame*>(MapManager::instance.Get());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->PlayedLevel(), 0);
}

TEST_F(RunnerPlayTest, JoystickReachesEveryLaneAndDragSteersOnlyWhilePressed) {
  auto* game = dynamic_cast<RunnerGame*>(MapManager::instance.Get());
  LaneRunner& runner = *game->runner;
  PlayerInputController& input = *PlayerInputController::instance;
  for (const auto& placed : runner.obstacles->Obstacles()) placed.object->SetActive(false);
  RunFor(1.1f);
  Tap();
  RunFor(0.1f);
  ASSERT_EQ(game->Phase(), RunnerPhase::Running);

  input.type = EditorListOption::Joystick;
  struct Case { float x; int lane; };
  // Pressed at 270: far right, back within the dead zone, far left, a little right of centre.
  const Case cases[] = {{330, 1}, {280, 0}, {200, -1}, {270 + runner.joystickDeadZone - 2, 0}};
  engine::Input::QueuePointerDown({270, 400});
  engine::Input::QueueFrameBreak();
  Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    engine::Input::QueuePointerMove({c.x, 400});
    engine::Input::QueueFrameBreak();
    RunFor(0.4f);
    EXPECT_EQ(runner.Lane(), c.lane);
  }
  engine::Input::QueuePointerUp({270, 400});
  engine::Input::QueueFrameBreak();
  RunFor(0.4f);
  EXPECT_NEAR(runner.Offset(), 0, 1e-4);

  input.type = EditorListOption::Drag;
  // The pointer passing over the window without a press moves nothing.
  for (float x : {300.f, 360.f, 420.f}) {
    engine::Input::QueuePointerMove({x, 400});
    engine::Input::QueueFrameBreak();
    Step();
  }
  EXPECT_NEAR(runner.Offset(), 0, 1e-4);
  EXPECT_EQ(runner.Lane(), 0);
  // A press dragged 120 px to the right slides the player past half a lane: it settles in the
  // right lane.
  engine::Input::QueuePointerDown({420, 400});
  engine::Input::QueueFrameBreak();
  for (float x : {450.f, 480.f, 510.f, 540.f}) {
    engine::Input::QueuePointerMove({x, 400});
    engine::Input::QueueFrameBreak();
  }
  engine::Input::QueuePointerUp({540, 400});
  engine::Input::QueueFrameBreak();
  RunFor(0.5f);
  EXPECT_EQ(runner.Lane(), 1);
  EXPECT_NEAR(runner.Offset(), runner.LaneWidth(), 1e-4);
}

TEST_F(RunnerPlayTest, AStartLevelFromTheCommandLineIsPlayedAndStoredOnlyOnceWon) {
  // --level 2: the scene is loaded again with the start level set, as main sets it.
  engine::Prefs::SetInt("levelIndex", 5);
  LevelController::StartLevel = 2;
  app->LoadSceneNow(*app->BuildIndexOf("runner"));
  Step();
  auto* game = dynamic_cast<RunnerGame*>(MapManager::instance.Get());
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->PlayedLevel(), 2);
  EXPECT_EQ(RunwayGenerator::instance->Points.size(), size_t(LevelController::instance->levelList[2].map.length));
  // A crash and Retry: the same level again, and the stored progress untouched.
  game->Restart();
  Step(2);
  game = dynamic_cast<RunnerGame*>(MapManager::instance.Get());
  EXPECT_EQ(game->PlayedLevel(), 2);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 5);
  // A win stores the level after it and leaves the start level behind.
  EXPECT_EQ(LevelController::instance->LevelUp(), 3);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 3);
  EXPECT_FALSE(LevelController::StartLevel);
  // An index outside the list is brought back in without a word in the store.
  LevelController::StartLevel = 40;
  engine::Prefs::SetInt("levelIndex", 5);
  app->LoadSceneNow(*app->BuildIndexOf("runner"));
  EXPECT_EQ(LevelController::instance->levelIndex, 1);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 5);
  LevelController::StartLevel.reset();
}

}  // namespace
