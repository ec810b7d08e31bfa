#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Prefs.h"
#include "runner/LaneObstacle.h"
#include "runner/LaneRunner.h"
#include "runner/LevelController.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunnerFixture.h"
#include "runner/RunnerLevelCheck.h"

namespace {

using engine::GameObject;

/// Segments 7 long on a runway 7 wide: four right turns in a row close a square whose fourth
/// side lies on the first.
class RunwayLayoutTest : public herd::test::RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    content.Write("templates/runner/crate.json", R"({"name": "Crate",
      "components": [{"type": "LaneObstacle", "fields": {"halfSize": [0.6, 0.6, 0.6]}}]})");
  }
};

TEST_F(RunwayLayoutTest, ARunwayThatComesBackOverItselfIsFoundPieceByPiece) {
  struct Case {
    const char* name;
    float turn;
    int length;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"straight on", 0, 8, {}},
      {"three sides of the square", 90, 3, {}},
      {"the fourth side on the first", 90, 4, {"segment 3 runs over segment 0"}},
      {"to the left as well", -90, 4, {"segment 3 runs over segment 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunwayGenerator& runway = MakeGenerator({Item("templates/runner/straight.json", {0, c.turn, 0})});
    runway.Generate({c.length, 1}, true);
    EXPECT_EQ(RunnerLevelCheck::CrossingLines(runway), c.lines);
  }
  // A start piece behind the first segment is the chain's first place: a return onto it counts.
  RunwayGenerator& framed = MakeGenerator({Item("templates/runner/straight.json", {0, 90, 0})});
  framed.runwayStart = MakePiece("Start");
  framed.Generate({3, 1}, true);
  EXPECT_EQ(RunnerLevelCheck::CrossingLines(framed), std::vector<std::string>{"segment 2 runs over the start piece"});
}

TEST_F(RunwayLayoutTest, AnObstacleOfOnePassNeverStopsTheRunnerOnAnother) {
  RunwayGenerator& runway = MakeGenerator({Item("templates/runner/straight.json", {0, 90, 0})});
  runway.buildPath = true;
  runway.Generate({4, 1}, true);
  ASSERT_EQ(RunnerLevelCheck::Crossings(runway).size(), 1u);
  auto& obstacles = GameObject::Create("Obstacles").AddComponent<ObstacleGenerator>();
  auto& runner = GameObject::Create("Player").AddComponent<LaneRunner>();
  runner.runway = runway;
  runner.obstacles = obstacles;
  runner.Begin();
  // Where the last segment's right lane runs over the first segment.
  const float later = runway.CenterDistanceOf(3);
  glm::vec3 point, direction;
  ASSERT_TRUE(runner.PointOnRunway(later, runner.LaneWidth(), point, direction));

  LevelItem level;
  level.map = {4, 1};
  ObstacleItem crate;
  crate.obj.path = "templates/runner/crate.json";
  crate.obj.desc = engine::Content::Template(crate.obj.path);
  // Laid on segment 0 (not turned), moved from its centre marker to that point.
  crate.setting.simple.index = 0;
  crate.setting.simple.offset = point - runway.Points[0].center[0]->transform().Position();
  level.obstacleSetting = {crate};
  obstacles.Generate(level, runway, true);
  GameObject& placed = *obstacles.Obstacles()[0].object;
  placed.GetComponent<LaneObstacle>()->Evaluate(placed.transform(), runway, obstacles);
  const LaneObstacle& obstacle = *placed.GetComponent<LaneObstacle>();
  EXPECT_TRUE(obstacle.Touches(point, runner.radius, runner.height)) << "the crate stands on the later pass";
  EXPECT_FALSE(runner.Blocked(later, runner.LaneWidth(), runner.radius));
  EXPECT_TRUE(obstacle.OnStretch(runway.CenterDistanceOf(0)));
  // Height counts too: a runner standing above the crate's top passes over it.
  EXPECT_FALSE(obstacle.Touches(point + glm::vec3(0, 1.3f, 0), runner.radius, runner.height));
  EXPECT_FALSE(obstacle.Touches(point - glm::vec3(0, 1.9f, 0), runner.radius, runner.height));
}

/// The shipped runner scene, every level built with its own length and seed.
class ShippedRunnerLevelsTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp(true);
    engine::Prefs::DeleteAll();
    app->LoadSceneNow(*app->BuildIndexOf("runner"));
    controller = LevelController::instance.Get();
    ASSERT_NE(controller, nullptr);
    runner = app->FindFirst<LaneRunner>();
    ASSERT_NE(runner, nullptr);
  }
  void Build(int level) {
    controller->levelIndex = level;
    controller->BuildLevelEditor();
  }
  LevelController* controller = nullptr;
  LaneRunner* runner = nullptr;
};

TEST_F(ShippedRunnerLevelsTest, EveryLevelLaysARunwayThatNeverCrossesAndLeavesALaneFree) {
  ASSERT_EQ(controller->levelList.size(), 12u);
  for (int level = 0; level < 12; ++level) {
    SCOPED_TRACE(level);
    Build(level);
    EXPECT_EQ(RunnerLevelCheck::CrossingLines(*controller->map), std::vector<std::string>{});
    EXPECT_EQ(RunnerLevelCheck::BlockedRows(*runner), std::vector<std::string>{});
  }
}

TEST_F(ShippedRunnerLevelsTest, NoTwoDecksLieOnEachOtherNotEvenNeighboursAtABend) {
  for (int level = 0; level < int(controller->levelList.size()); ++level) {
    SCOPED_TRACE(level);
    Build(level);
    bool bends = false;
    for (const auto& segment : controller->map->Segments())
      bends = bends || segment->Name().rfind("Bend", 0) == 0;
    EXPECT_TRUE(bends) << "every shipped runway turns somewhere";
    EXPECT_EQ(RunnerLevelCheck::Crossings(*controller->map, 0, 1).size(), 0u);
  }
}

TEST_F(ShippedRunnerLevelsTest, TheCheckFindsTheSeedsThatCrossedAndARowThatClosesTheRoad) {
  // Seeds of the first shipped list: the runways of its levels 6, 7, 8, 10 and 11 ran back over
  // themselves, those of 0 and 9 did not.
  struct Case { int length, seed; bool crosses; };
  const Case cases[] = {{32, 48514, true}, {35, 56433, true}, {38, 64352, true}, {44, 80190, true},
                        {47, 88109, true}, {14, 1000, false}, {41, 72271, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    controller->levelList[0].map = {c.length, c.seed};
    Build(0);
    EXPECT_EQ(!RunnerLevelCheck::Crossings(*controller->map).empty(), c.crosses);
  }

  // A crate in each lane of segment 5 closes the road there; two leave the third lane.
  LevelItem& level = controller->levelList[0];
  level.map = {14, 1000};
  ObstacleItem crate = level.obstacleSetting[0];
  ASSERT_EQ(crate.obj.path, "templates/runner/crate.json");
  level.obstacleSetting.clear();
  for (ObstaclePosition lane : {ObstaclePosition::Left, ObstaclePosition::Right}) {
    crate.setting.simple.index = 5;
    crate.setting.simple.postion = lane;
    level.obstacleSetting.push_back(crate);
  }
  Build(0);
  EXPECT_EQ(RunnerLevelCheck::BlockedRows(*runner), std::vector<std::string>{});
  crate.setting.simple.postion = ObstaclePosition::Center;
  level.obstacleSetting.push_back(crate);
  Build(0);
  const std::vector<std::string> rows = RunnerLevelCheck::BlockedRows(*runner);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("all three lanes are blocked at "), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("(segment 5)"), std::string::npos) << rows[0];
}

}  // namespace
