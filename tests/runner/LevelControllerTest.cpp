/*
 * Exercises the level controller together with the map manager: restoring and advancing the stored
 * level index, and building a level on the manager's first frame. Tests compose a scene as JSON,
 * load it, and read the controller through its static instance. Preferences outlive a load, so a
 * test sets them beforehand and the controller picks them up, or clears them, on creation.
 * Building happens in a later Step, and the start signal follows about a second after it.
 */
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "runner/LevelController.h"
#include "runner/MapManager.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunnerFixture.h"

namespace {

using engine::GameObject;

/// A runner scene of `levels` levels (runway lengths 2, 3, ...), with the controller settings
/// given as JSON fields.
std::string Scene(int levels, const std::string& settings, bool withRunway = true, bool withObstacles = true) {
  // Level i is named L<i> and has length 2 + i and seed 100 + i, so level 2 is "L2" with length 4
  // and seed 102.
  std::string list;
  for (int i = 0; i < levels; ++i)
    list += std::string(i ? "," : "") + R"({"levelname": "L)" + std::to_string(i) + R"(", "map": {"length": )" +
            std::to_string(2 + i) + R"(, "seed": )" + std::to_string(100 + i) +
            R"(}, "obstacleSetting": [{"obj": "templates/runner/crate.json"}]})";
  std::string fields = R"("levelList": [)" + list + "]";
  // Leaving out the field only unsets the controller's reference; the Runway and Obstacles objects
  // are in the scene either way.
  if (withRunway) fields += R"(, "map": "Runway")";
  if (withObstacles) fields += R"(, "obstacleCtrl": "Obstacles")";
  fields += R"(, "gameCtrl": "Game")";
  // Settings go last, and the comma is added here, so callers pass fields without a leading one.
  // An empty string leaves the controller's defaults, where deleteAll, loopLevel and passLevelOne
  // behave as on.
  if (!settings.empty()) fields += ", " + settings;
  return R"({"name": "Runner", "objects": [
    {"name": "Pool", "components": [{"type": "DictPool"}]},
    {"name": "Runway", "components": [{"type": "RunwayGenerator", "fields": {
      "allRunwayItems": [{"obj": "templates/runner/straight.json"}]}}],
     "children": [{"name": "Generated Runway"}]},
    {"name": "Obstacles", "components": [{"type": "ObstacleGenerator"}]},
    {"name": "Game", "components": [{"type": "MapManager"}]},
    {"name": "Levels", "components": [{"type": "LevelController", "fields": {)" +
         fields + "}}]}]}";
}

class LevelControllerTest : public herd::test::RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    content.Write("templates/runner/crate.json", R"({"name": "Crate"})");
  }
  // Writes the scene anew and loads it, so each call creates a fresh controller and runs its
  // creation step. Stored preferences and log captures have to be set up before the call to affect
  // or see that step.
  LevelController& Load(int levels, const std::string& settings, bool withRunway = true, bool withObstacles = true) {
    content.Write("runner.json", Scene(levels, settings, withRunway, withObstacles));
    app->LoadSceneFileNow("runner.json");
    return *LevelController::instance;
  }
};

TEST_F(LevelControllerTest, CreationRestoresTheStoredIndex) {
  // `stored` is the preference before loading, `storedAfter` the one afterwards. They differ from
  // the index in the negative case: the controller uses 0 but leaves -5 in the store.
  struct Case { const char* name; int stored; std::string settings; int index; int storedAfter; bool warns; };
  const Case cases[] = {
      {"negative", -5, R"("deleteAll": false)", 0, -5, false},
      {"inside the list", 3, R"("deleteAll": false)", 3, 3, false},
      {"past the list, looping past level one", 9, R"("deleteAll": false)", 1, 1, true},
      {"past the list, looping", 9, R"("deleteAll": false, "passLevelOne": false)", 0, 0, true},
      {"past the list, not looping", 9, R"("deleteAll": false, "loopLevel": false)", 4, 4, true},
  };
  // The rows turn deleteAll off, since otherwise the store would be cleared and the index not
  // restored. With five levels, a stored 9 becomes 1, 0 or 4 depending on the loop settings, and
  // is written back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Prefs::SetInt("levelIndex", c.stored);
    engine::LogCapture log;
    LevelController& controller = Load(5, c.settings);
    EXPECT_EQ(controller.levelIndex, c.index);
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), c.storedAfter);
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_EQ(log.Texts(engine::LogLevel::Warning)[0],
                "LevelController: restored levelIndex 9 is outside the level list of 5 levels; using " +
                    std::to_string(c.index));
    }
  }
}

TEST_F(LevelControllerTest, DeleteAllClearsTheStoreOnEveryCreationAndSaysSo) {
  // Two rounds show that the clearing is repeated for each new controller and not done just once.
  for (int round = 0; round < 2; ++round) {
    engine::Prefs::SetInt("levelIndex", 3);
    engine::Prefs::SetString("Vosk_Other", "kept?");
    engine::LogCapture log;
    LevelController& controller = Load(5, R"("levelIndex": 2)");
    // The 2 comes from the scene; the stored 3 is ignored because the store is cleared.
    EXPECT_EQ(controller.levelIndex, 2);
    EXPECT_FALSE(engine::Prefs::HasKey("levelIndex"));
    // The whole store goes, including keys that have nothing to do with levels.
    EXPECT_FALSE(engine::Prefs::HasKey("Vosk_Other"));
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              std::vector<std::string>{"LevelController on 'Levels': deleteAll is on; the preferences store was cleared"});
  }
}

TEST_F(LevelControllerTest, LevelUpWrapsAndStoresEveryTime) {
  struct Case { const char* name; int levels; int from; std::string settings; int to; };
  const Case cases[] = {
      {"last, loop past level one", 5, 4, "", 1},
      {"last, loop", 5, 4, R"("passLevelOne": false)", 0},
      {"last, no loop", 5, 4, R"("loopLevel": false)", 4},
      {"middle", 5, 1, "", 2},
      {"a single level looping past level one stays on it", 1, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelController& controller = Load(c.levels, c.settings);
    // Set after loading, so the starting index does not depend on what creation restored. From 4
    // of 5 the next index would be 5, which is outside the list and wraps to 1, 0 or stays at 4.
    // With a single level there is no index 1, so it stays at 0.
    controller.levelIndex = c.from;
    EXPECT_EQ(controller.LevelUp(), c.to);
    EXPECT_EQ(controller.levelIndex, c.to);
    EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), c.to);
  }
}

TEST_F(LevelControllerTest, BuildRefusesBadConfigurationsWithItsErrorLines) {
  struct Case { const char* name; int levels; bool runway; const char* error; };
  // The first row lacks both levels and generator but expects one message, so the list is checked
  // first and the build stops there.
  const Case cases[] = {{"empty list, no generator", 0, false, "Put some level information"},
                        {"no generator", 3, false, "No RunwayGenerator"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    LevelController& controller = Load(c.levels, "", c.runway);
    // Moves the generator off its fresh state, so an unwanted reseeding would show.
    controller.Rand.Next(0, 100);
    Pelmor::SeededRandom before = controller.Rand;
    Step();  // the manager's first frame builds
    EXPECT_EQ(log.Texts(engine::LogLevel::Error), std::vector<std::string>{c.error});
    EXPECT_EQ(GameObject::Find("Obstacles")->transform().ChildCount(), 0u);
    EXPECT_EQ(MapManager::instance->CurrentMap(), nullptr);
    // The copy taken before the step gives the same next number, so the refused build neither drew
    // from the generator nor reseeded it.
    EXPECT_EQ(controller.Rand.Next(0, 1 << 30), before.Next(0, 1 << 30));
    // The start signal still comes.
    int starts = 0;
    // Adding the flag counts true signals only.
    MapManager::instance->gameType.AddListener([&](bool on) { starts += on; });
    RunFor(1.1f);
    EXPECT_EQ(starts, 1);
  }
}

TEST_F(LevelControllerTest, BuildLaysTheLevelAndStartsOneSecondLater) {
  engine::Prefs::SetInt("levelIndex", 2);
  LevelController& controller = Load(5, R"("deleteAll": false)");
  // Records time and value of each signal; an entry with true is a start, one with false an end.
  std::vector<std::pair<float, bool>> signals;
  MapManager::instance->gameType.AddListener(
      [&](bool on) { signals.push_back({float(engine::Time::Now()), on}); });
  Step();
  RunwayGenerator& runway = *controller.map;
  EXPECT_EQ(runway.Points.size(), 4u);  // level 2: a runway of 4
  EXPECT_EQ(MapManager::instance->NowLevel().levelname, "L2");
  EXPECT_EQ(MapManager::instance->CurrentMap(), &runway);
  EXPECT_EQ(controller.obstacleCtrl->Obstacles().size(), 1u);
  EXPECT_FALSE(MapManager::instance->Running());
  // Still short of one second after the build; the next 0.2 seconds carry the time past it.
  RunFor(0.9f);
  EXPECT_TRUE(signals.empty());
  RunFor(0.2f);
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_TRUE(signals[0].second);
  EXPECT_TRUE(MapManager::instance->Running());
  RunFor(3);
  EXPECT_EQ(signals.size(), 1u);
  MapManager::instance->GameEnd();
  // GameEnd notifies its listeners before it returns, as no frame runs in between.
  ASSERT_EQ(signals.size(), 2u);
  EXPECT_FALSE(signals[1].second);
  EXPECT_FALSE(MapManager::instance->Running());
}

TEST_F(LevelControllerTest, RebuildsRepeatTheSharedGeneratorAndWorkWithoutObstacles) {
  LevelController& controller = Load(3, "", true, false);
  Step();
  EXPECT_EQ(MapManager::instance->NowLevel().levelname, "L0");
  // Drawing here moves the generator on, so the rebuild has to reseed it for the next draw to
  // match. The match with a new generator of seed 100 also shows that a build without obstacles
  // leaves no numbers drawn after seeding.
  const int first = controller.Rand.Next(0, 1 << 30);
  controller.BuildLevelEditor();
  EXPECT_EQ(controller.Rand.Next(0, 1 << 30), first);
  // Re-seeded with level 0's runway seed each time.
  EXPECT_EQ(first, Pelmor::SeededRandom(100).Next(0, 1 << 30));
  // The rebuild leaves one generated container under the runway instead of stacking a second.
  EXPECT_EQ(controller.map->transform().ChildCount(), 1u);
}

}  // namespace
