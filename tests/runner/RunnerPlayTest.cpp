/*
 * Plays the runner scene with queued pointer input and simulated time, from the wait before the
 * start through lane changes to the end of the run and the reload. The fixture loads the scene,
 * but the level is built in the first frame, so a test steps once before it reads the runway, the
 * obstacles or the path.
 */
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
#include "runner/RunwayGenerator.h"
#include "support/AppFixture.h"

namespace {

class RunnerPlayTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp(true);
    // Input is cleared before the scene loads and again in TearDown, so events queued by one test
    // cannot steer the next.
    engine::Input::Reset();
    app->LoadSceneNow(*app->BuildIndexOf("runner"));
  }
  void TearDown() override {
    engine::Input::Reset();
    AppTest::TearDown();
  }
  // Queues the events without running a frame. The breaks spread press, move and release over
  // three frames, so the swipe takes effect during the RunFor that follows; a positive dx swipes
  // right.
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
  // Brings the wait to 1.1 s, just past the one-second start signal.
  RunFor(0.2f);
  ASSERT_TRUE(game->Running());
  EXPECT_TRUE(PlayerInputController::instance->inputStart);

  // A swipe right moves one lane over; two swipes left end in the left lane.
  Swipe(60);
  RunFor(0.4f);
  EXPECT_EQ(runner.Lane(), 1);
  EXPECT_NEAR(runner.Offset(), runner.LaneWidth(), 1e-4);
  const float along = runner.Distance();
  // The run has lasted about 0.1 s from the wait above plus 0.4 s since the swipe, hence half a
  // second of speed, give or take 0.05 s.
  EXPECT_NEAR(along, runner.speed * 0.5f, runner.speed * 0.05f);
  Swipe(-60);
  // Lets the first swipe play out before the second is queued; together they go from lane 1
  // through 0 to -1.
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
  // A Ref turns false once its object is destroyed, which the raw pointer could not show after the
  // reload.
  engine::Ref<RunnerGame> first(*game);
  LaneRunner& runner = *game->runner;
  Step();
  // Clear the way: the test is about the end of the run, not about steering.
  for (const auto& placed : runner.obstacles->Obstacles()) placed.object->SetActive(false);
  RunFor(1.1f);
  const float seconds = runner.PathLength() / runner.speed;
  // Overshoots the end by about 0.3 s in total. The game object is still read below, so this must
  // stay shorter than restartDelay.
  RunFor(seconds + 0.2f);
  EXPECT_EQ(runner.Result(), RunResult::Finished);
  EXPECT_FALSE(game->Running());
  EXPECT_EQ(LevelController::instance->levelIndex, 1);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 1);
  EXPECT_NEAR(game->RunSeconds(), seconds, 0.1);
  RunFor(game->restartDelay + 0.1f);
  EXPECT_FALSE(first);  // the scene was reloaded
  auto* next = dynamic_cast<RunnerGame*>(MapManager::instance.Get());
  ASSERT_NE(next, nullptr);
  Step();
  EXPECT_EQ(next->PlayedLevel(), 1);
}

}  // namespace
