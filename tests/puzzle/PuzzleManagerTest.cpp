/*
 * Checks the rules of a puzzle level from loading to its end: how the herd is made up, how it
 * drops in and wanders, what taps and meals do, and how the next level starts. A typical case
 * loads a level by index, starts play, lets the herd land, then taps animals or sets their states
 * directly. Changes to the shipped scene's content have to be made before the level is loaded.
 * Outcomes are read from the game's optional result, which is empty while the level runs, and from
 * the counters, the stored level index and the captured log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <set>
#include <string>

#include "engine/Lifecycle.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "support/PuzzleScene.h"
#include "engine/Tween.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/EventManager.h"

namespace herd::test {
namespace {

using engine::LogCapture;

// Cases that do need a curve or the wrong-tap rule write them into the scene themselves, after
// this set-up and before loading.
class PuzzleManagerTest : public PuzzleSceneTest {
 protected:
  // These cases check the game's rules by level index: no curve, wrong taps free.
  void SetUp() override {
    PuzzleSceneTest::SetUp();
    UseTheRulesOfTheIndex();
  }
  AnimalType StateOf(AnimalBody* a) const { return a->CurrentState(); }
};

// The difficulty table of the game's rules, worked out by hand.
struct TableRow {
  int levelIndex, herd, killers, normals, allowance;
};
// In each row the herd is killers plus normals. The herd stays at 5 up to level 3 and is the index
// plus 2 from level 4 on, so level 13 has 15. One animal in five is a killer, rounded down and
// capped at 6: a herd of 35 would give 7 but has 6.
constexpr TableRow kTable[] = {{0, 5, 1, 4, 2},    {1, 5, 1, 4, 2},    {3, 5, 1, 4, 2},    {4, 6, 1, 5, 2},
                               {5, 7, 1, 6, 3},    {8, 10, 2, 8, 4},   {13, 15, 3, 12, 5}, {18, 20, 4, 16, 6},
                               {23, 25, 5, 20, 7}, {28, 30, 6, 24, 8}, {33, 35, 6, 29, 8}};

// Content that loads but whose level could never end is refused where it is written.
TEST_F(PuzzleManagerTest, ALevelThatCouldNeverEndIsRefusedAtLoad) {
  using Json = nlohmann::json;
  // Returns a reference into the scene, so an edit changes the document in place. A missing name
  // throws, so a renamed object is not mistaken for a scene that was edited.
  auto object = [](Json& scene, const std::string& name) -> Json& {
    for (auto& o : scene["objects"])
      if (o["name"] == name) return o;
    throw std::runtime_error("no object " + name);
  };
  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    const char* error;  // after "scenes/puzzle.json: $.objects["
  };
  // The spawn point is edited under Arena, yet its error is reported at the Game Manager's player
  // field, the place that refers to the herd's container.
  const Case cases[] = {
      {"no animal templates", [&](Json& s) { object(s, "Game Manager")["components"][0]["fields"]["animals"] = Json::array(); },
       "7].components[0].fields.animals: expected at least one animal template"},
      {"a spawn point of scale 0",
       [&](Json& s) {
         for (auto& child : object(s, "Arena")["children"])
           if (child["name"] == "Spawn Point") child["transform"]["scale"] = 0;
       },
       "7].components[0].fields.player: the herd's container 'Herd' is scaled to nothing"},
      {"no levels", [&](Json& s) { object(s, "Level Controller")["components"][0]["fields"]["levelList"] = Json::array(); },
       "4].components[0].fields.levelList: expected at least one level (Put some level information)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditShippedScene(c.edit);
    try {
      LoadLevel(0);
      ADD_FAILURE() << "loaded a level that could never end";
    } catch (const engine::ContentError& e) {
      // The whole message is compared, including the object's index, so reordering the scene's
      // objects changes the expected text.
      EXPECT_EQ(std::string(e.what()), std::string("scenes/puzzle.json: $.objects[") + c.error);
    }
  }
}

TEST_F(PuzzleManagerTest, BuildFollowsTheDifficultyTableWithExactlyKHiddenKillers) {
  for (const TableRow& row : kTable) {
    SCOPED_TRACE(row.levelIndex);
    // Each row gets its own fixed seed, 1008 for level 8 for instance, so a failing draw can be
    // repeated.
    LoadLevel(row.levelIndex, 1000u + static_cast<uint32_t>(row.levelIndex));
    const auto count = Game().Count();
    // The entries are, in order, the herd, its killers, the killers still to be found, the normal
    // animals and the allowance. The second and third are equal here because no killer has died
    // yet.
    EXPECT_EQ(count[0], row.herd);
    EXPECT_EQ(count[1], row.killers);
    EXPECT_EQ(count[2], row.killers);
    EXPECT_EQ(count[3], row.normals);
    EXPECT_EQ(count[4], row.allowance);
    ASSERT_EQ(static_cast<int>(Herd().size()), row.herd);
    EXPECT_EQ(static_cast<int>(Killers().size()), row.killers);
    for (AnimalBody* a : Herd()) {
      // The herd is built at load but stays inactive until play starts.
      EXPECT_FALSE(a->gameObject().ActiveSelf());
      EXPECT_EQ(a->CurrentState(), AnimalType::Alive);
    }
    const auto alive = Game().AnimalsCount();
    EXPECT_EQ(alive[0], row.normals);
    EXPECT_EQ(alive[1], row.killers);
    app.reset();
  }
}

TEST_F(PuzzleManagerTest, ExactlyKKillersWhateverTheDraws) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    // Level 28 has a herd of 30, hence 6 killers. The seed may change which animals they are but
    // not how many.
    LoadLevel(28, seed);
    EXPECT_EQ(Killers().size(), 6u);
    app.reset();
  }
}

TEST_F(PuzzleManagerTest, EarlyLevelsSpawnOnlyTheFirstFiveSpecies) {
  std::set<std::string> seen;
  // One herd of five could miss a wrong species by luck, so the names of ten herds are gathered
  // before checking. The object's name serves as its species.
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    LoadLevel(0, seed);
    for (AnimalBody* a : Herd()) seen.insert(a->gameObject().Name());
    app.reset();
  }
  const std::set<std::string> firstFive = {"Sheep", "Cow", "Pig", "Chicken", "Goat"};
  for (const std::string& name : seen) EXPECT_TRUE(firstFive.count(name)) << name;

  std::set<std::string> later;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    LoadLevel(33, seed);
    for (AnimalBody* a : Herd()) later.insert(a->gameObject().Name());
    app.reset();
  }
  // Six herds of 35 make 210 draws, enough for all eight species to turn up, and the fixed seeds
  // keep the outcome the same on each run.
  EXPECT_EQ(later.size(), 8u);
}

TEST_F(PuzzleManagerTest, AnEditorBuildSpawnsNothing) {
  LoadLevel(5);
  const size_t before = Herd().size();
  // The argument true marks an editor build, which has to leave the herd already built at load as
  // it is.
  Game().GameBuild(true);
  EXPECT_EQ(Herd().size(), before);
}

TEST_F(PuzzleManagerTest, GameTypeFalseOnlyLogsAndKeepsTheHerdHidden) {
  LoadLevel(0);
  LogCapture log;
  Pelmor::EventManager::GameType.Raise(false);
  // The wait gives a delayed drop time to show itself, if one had been started by mistake.
  RunFor(1.0f);
  EXPECT_TRUE(log.Contains("game type: <color=#00FF00>False</color>"));
  for (AnimalBody* a : Herd()) EXPECT_FALSE(a->gameObject().ActiveSelf());
}

TEST_F(PuzzleManagerTest, PlayDropsEveryAnimalInWithinThreeSeconds) {
  LoadLevel(8);
  LogCapture log;
  StartPlay();
  EXPECT_TRUE(log.Contains("game type: <color=#00FF00>True</color>"));
  RunFor(0.05f);
  // Shortly after the start the animals are still in their initial state; they leave it by the
  // time the drop is over.
  for (AnimalBody* a : Herd()) EXPECT_EQ(a->CurrentState(), AnimalType::Alive);
  RunFor(3.0f);
  for (AnimalBody* a : Herd()) {
    EXPECT_TRUE(a->gameObject().ActiveInHierarchy());
    EXPECT_FALSE(a->flying);
    EXPECT_NE(a->CurrentState(), AnimalType::Alive);
    // The drop may change an animal's scale, but it has to end at full size.
    EXPECT_NEAR(a->transform().LocalScale().x, 1.0f, 1e-4f);
  }
}

TEST_F(PuzzleManagerTest, TheHerdLandsAndWandersInsideTheArena) {
  // This is the largest herd of the table. Nobody taps, so the killers may end the level by
  // eating, and the loop below stops as soon as there is a result.
  LoadLevel(33, 9);
  StartPlayAndLand();
  // The shipped floor is 8 m wide (x) and 11 m deep (z), centred on the origin.
  for (int second = 0; second < 20 && !Game().Result(); ++second) {
    RunFor(1.0f);
    for (AnimalBody* a : Herd()) {
      const glm::vec3 p = a->transform().Position();
      // The limits are half the floor's size on either side of the origin: 8 / 2 = 4 in x and 11 /
      // 2 = 5.5 in z.
      EXPECT_LE(std::abs(p.x), 4.0f) << a->gameObject().Name();
      EXPECT_LE(std::abs(p.z), 5.5f) << a->gameObject().Name();
      EXPECT_NEAR(p.y, 0.0f, 0.1f) << a->gameObject().Name();  // the walkable surface is voxelised
    }
  }
}

TEST_F(PuzzleManagerTest, TappingTheLastKillerWinsAdvancesAndStoresTheIndexOnce) {
  LoadLevel(0);
  StartPlayAndLand();
  AnimalBody* killer = Killers().at(0);
  const std::vector<AnimalBody*> normals = Normals();
  LogCapture log;
  Tap(*killer);
  ASSERT_TRUE(Game().Result().has_value());
  EXPECT_TRUE(*Game().Result());
  EXPECT_EQ(LevelIndex(), 1);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 1);
  EXPECT_FALSE(app->ActiveScene().Variables().IsTrue("GameType"));
  EXPECT_EQ(killer->CurrentState(), AnimalType::Dead);
  // On a win the surviving normal animals take the Win state; on a loss it goes to the surviving
  // killers and the normal animals get Fail.
  for (AnimalBody* n : normals) EXPECT_EQ(n->CurrentState(), AnimalType::Win);
  const auto lines = log.Texts(engine::LogLevel::Info);
  // The total counts the survivors, here 4 normal animals and no killer. The next line gives the
  // allowance left, the normal animals dead and the killers left. Comparing the whole list also
  // fixes the order and rules out further info lines.
  const std::vector<std::string> expected = {"Game End : <color=#00FF00>True</color> , total: 4",
                                             "normal: 2 , 0 , killer: 0", "I'm <color=#FF00FF>True</color> killer"};
  EXPECT_EQ(lines, expected);

  // A prey whose delayed death arrives after the end: counted, but the level neither ends again
  // nor advances again.
  log.Clear();
  normals[0]->CurrentState(AnimalType::Dead);
  normals[1]->CurrentState(AnimalType::Dead);
  EXPECT_EQ(LevelIndex(), 1);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 1);
  // These two deaths use up the allowance of 2, which would lose a running level, but a result
  // once set stays.
  EXPECT_TRUE(*Game().Result());
  EXPECT_EQ(log.Texts(engine::LogLevel::Info),
            (std::vector<std::string>{"normal: 1 , 1 , killer: 0", "normal: 0 , 2 , killer: 0"}));
  // Taps are refused after the end.
  Tap(*normals[2]);
  EXPECT_EQ(normals[2]->CurrentState(), AnimalType::Win);
}

TEST_F(PuzzleManagerTest, TheSecondEatenNormalAnimalAtLevelZeroLoses) {
  LoadLevel(0);
  StartPlayAndLand();
  AnimalBody* killer = Killers().at(0);
  std::vector<AnimalBody*> normals = Normals();
  LogCapture log;
  // Setting the state directly skips the hunt and its delay, so the death is counted at once.
  normals[0]->CurrentState(AnimalType::Dead);
  EXPECT_FALSE(Game().Result().has_value());
  EXPECT_TRUE(log.Contains("normal: 1 , 1 , killer: 1"));
  // Level 0 allows 2: the first death left 1, and this one brings it to 0 and ends the level.
  normals[1]->CurrentState(AnimalType::Dead);
  ASSERT_TRUE(Game().Result().has_value());
  EXPECT_FALSE(*Game().Result());
  // Two normal animals and one killer survive, which makes 3.
  EXPECT_TRUE(log.Contains("Game End : <color=#FF0000>False</color> , total: 3"));
  EXPECT_TRUE(log.Contains("normal: 0 , 2 , killer: 1"));
  EXPECT_EQ(LevelIndex(), 0);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 0);
  EXPECT_EQ(killer->CurrentState(), AnimalType::Win);
  EXPECT_EQ(normals[2]->CurrentState(), AnimalType::Fail);
  EXPECT_EQ(normals[3]->CurrentState(), AnimalType::Fail);

  // The killer dying after the loss does not turn it into a win.
  killer->CurrentState(AnimalType::Dead);
  EXPECT_FALSE(*Game().Result());
  EXPECT_EQ(LevelIndex(), 0);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 0);
}

// A meal is two moments: the hunter's touch, and its victim's death 0.15 s later. A level that
// ends in between keeps the herd it ended with: the end cards and the counters agree.
TEST_F(PuzzleManagerTest, AMealWhoseDelayOutlastsTheLevelIsNeverServed) {
  for (const bool endsInBetween : {false, true}) {
    SCOPED_TRACE(endsInBetween ? "the killer tapped within the delay" : "nothing in between");
    LoadLevel(0);
    StartPlayAndLand();
    AnimalBody* killer = Killers().at(0);
    AnimalBody* victim = Normals().at(0);
    // The touch is staged by hand. The killer must already be hunting this very victim when its
    // collider enters the victim's trigger, so both are set before the message is sent.
    killer->CurrentState(AnimalType::Hunting);
    killer->target = victim;
    engine::Lifecycle::SendTrigger(victim->gameObject(), *killer->collider);
    ASSERT_EQ(killer->CurrentState(), AnimalType::Eating) << "the touch is a meal";
    // Both runs end with one death, but of different animals: the victim in one, the tapped killer
    // in the other. The count alone would not tell them apart, so the victim's state is checked as
    // well.
    int deaths = 0;
    Pelmor::EventManager::EnemyDeath.AddListener(Game(), [&](const engine::Ref<engine::Transform>&) { ++deaths; });
    if (endsInBetween) Tap(*killer);
    // Twice the delay of 0.15 s, so a death still pending would have arrived by now.
    RunFor(0.3f);
    if (endsInBetween) {
      EXPECT_TRUE(*Game().Result());
      EXPECT_EQ(victim->CurrentState(), AnimalType::Win);
      EXPECT_EQ(deaths, 1) << "the killer's death only";
      EXPECT_EQ(Game().AnimalsCount()[0], 4) << "nobody was eaten";
    } else {
      EXPECT_EQ(victim->CurrentState(), AnimalType::Dead);
      EXPECT_EQ(deaths, 1);
      EXPECT_FALSE(Game().Result().has_value());
    }
  }
}

// The wrong-tap rule, off and on. Off, a wrong tap only makes the animal hop, however many there
// are. On, each tap that tests a normal animal uses one of the level's misses (shown as a row of
// icons marked at once) and the last one loses the level; a killer's tap costs nothing.
TEST_F(PuzzleManagerTest, WrongTapsCostAMissOnlyWithTheRuleOn) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "rule on" : "rule off");
    EditShippedScene([on](nlohmann::json& scene) {
      for (auto& object : scene["objects"])
        if (object["name"] == "Game Manager") {
          auto& fields = object["components"][0]["fields"];
          fields["wrongTaps"] = on;
          // The allowance equals the 8 - 2 = 6 normal animals, so meals alone are unlikely to
          // decide the level while taps are tested. With two killers, tapping the first does not
          // win yet.
          fields["curve"] = {{{"herd", 8}, {"killers", 2}, {"allowance", 6}, {"misses", 3}}};
        }
    });
    LoadLevel(0, 7);
    StartPlayAndLand();
    // With the rule off the game reports no misses at all, although the curve still gives 3, and
    // the row stays hidden and empty.
    EXPECT_EQ(Game().CanWrongTap(), on ? 3 : 0);
    engine::GameObject* row = app->ActiveScene().Find("Screens/Counter/Wrong Row");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ActiveInHierarchy(), on);
    EXPECT_EQ(row->transform().ChildCount(), on ? 3u : 0u);
    // An icon counts as marked when its first child is active; each such flag adds 1 to the sum.
    auto marked = [&] {
      int n = 0;
      for (size_t i = 0; i < row->transform().ChildCount(); ++i)
        n += row->transform().GetChild(i).GetChild(0).gameObject().ActiveSelf();
      return n;
    };

    const std::vector<AnimalBody*> normals = Normals();
    const std::vector<AnimalBody*> killers = Killers();
    LogCapture log;
    Tap(*normals[0]);
    Tap(*normals[1]);
    Step();
    EXPECT_EQ(normals[0]->CurrentState(), AnimalType::Click);
    EXPECT_EQ(Game().WrongTapCount(), on ? 2 : 0);
    EXPECT_EQ(marked(), on ? 2 : 0);
    EXPECT_FALSE(Game().Result().has_value());
    Tap(*killers[0]);
    EXPECT_EQ(Game().WrongTapCount(), on ? 2 : 0) << "a killer found is no wrong tap";
    EXPECT_FALSE(Game().Result().has_value());
    Tap(*normals[2]);
    Step();
    if (on) {
      ASSERT_TRUE(Game().Result().has_value()) << "the third wrong tap loses";
      EXPECT_FALSE(*Game().Result());
      EXPECT_EQ(marked(), 3);
      // The killer not yet found survives the loss and so takes the winning state.
      EXPECT_EQ(killers[1]->CurrentState(), AnimalType::Win);
      EXPECT_TRUE(log.Contains("wrong taps: 3 of 3"));
    } else {
      EXPECT_FALSE(Game().Result().has_value());
      EXPECT_FALSE(log.Contains("wrong taps")) << "off, the game says nothing of wrong taps";
      // However many: the level goes on until the killers are found or have eaten.
      for (int round = 0; round < 4; ++round) {
        // Four rounds over up to six animals give as many as 24 wrong taps, far beyond the curve's
        // 3 misses. The normal animals are fetched again in each round because some may be eaten
        // meanwhile.
        RunFor(0.6f);
        for (AnimalBody* n : Normals()) Tap(*n);
      }
      EXPECT_FALSE(Game().Result().has_value());
      Tap(*killers[1]);
      ASSERT_TRUE(Game().Result().has_value());
      EXPECT_TRUE(*Game().Result());
    }
  }
}

// Shapes out of their range are refused where they are written.
TEST_F(PuzzleManagerTest, ALevelShapeOutOfItsRangeIsRefused) {
  struct Case {
    nlohmann::json shape;
    const char* error;
  };
  // The upper bounds follow from the other fields. A herd of 6 needs at least one normal animal,
  // so it takes at most 5 killers; with 2 killers there are 6 - 2 = 4 normal animals, the highest
  // allowance.
  const Case cases[] = {
      {{{"herd", 1}, {"killers", 1}, {"allowance", 1}}, "expected \"herd\" from 2 to 60, got 1"},
      {{{"herd", 6}, {"killers", 6}, {"allowance", 1}}, "expected \"killers\" from 1 to 5, got 6"},
      {{{"herd", 6}, {"killers", 2}, {"allowance", 5}}, "expected \"allowance\" from 1 to 4, got 5"},
      {{{"herd", 6}, {"killers", 2}, {"allowance", 2}, {"misses", -1}}, "expected \"misses\" from 0 to 99, got -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EditShippedScene([&](nlohmann::json& scene) {
      for (auto& object : scene["objects"])
        if (object["name"] == "Game Manager") object["components"][0]["fields"]["curve"] = nlohmann::json::array({c.shape});
    });
    try {
      LoadLevel(0);
      ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
      // Only a part of the message is searched for, as it also carries the path of the value. The
      // curve holds a single shape, so that path ends in index 0.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("fields.curve[0]"), std::string::npos) << e.what();
    }
  }
}

TEST_F(PuzzleManagerTest, EnemyInfoKillsAListedKillerOnlyAndLowersTheMarkedCount) {
  LoadLevel(8);
  StartPlayAndLand();
  std::vector<AnimalBody*> killers = Killers();
  AnimalBody* normal = Normals().at(0);
  const AnimalType normalState = normal->CurrentState();
  // A normal animal is not on the list of killers, so reporting it must leave its state alone. The
  // empty reference after it must be ignored as well.
  Pelmor::EventManager::EnemyInfo.Raise(engine::Ref<engine::Transform>(normal->transform()));
  EXPECT_EQ(normal->CurrentState(), normalState);
  Pelmor::EventManager::EnemyInfo.Raise(engine::Ref<engine::Transform>());

  Pelmor::EventManager::EnemyInfo.Raise(engine::Ref<engine::Transform>(killers[0]->transform()));
  EXPECT_EQ(killers[0]->CurrentState(), AnimalType::Dead);
  // Level 8 has two killers, so one is left and the level goes on.
  EXPECT_EQ(Game().Count()[2], 1);
  EXPECT_FALSE(Game().Result().has_value());
  // No longer listed: a second report changes nothing.
  Pelmor::EventManager::EnemyInfo.Raise(engine::Ref<engine::Transform>(killers[0]->transform()));
  EXPECT_EQ(Game().Count()[2], 1);
}

TEST_F(PuzzleManagerTest, NextWithReloadLoadsTheSceneAtTheStoredIndex) {
  LoadLevel(0);
  StartPlayAndLand();
  Tap(*Killers().at(0));
  const PuzzleManager* before = &Game();
  bool delayedCallRan = false;
  // This call is still waiting when the next level is requested. It has to be dropped with the old
  // scene, or it would run against objects that are gone.
  CommonPelmor::Invoke(0.5f, [&delayedCallRan] { delayedCallRan = true; });
  Game().GameNext(true);
  EXPECT_EQ(engine::Tweens::ActiveCount(), 0);
  // The new manager is in place after one step; the level it built is looked at after a second.
  Step();
  EXPECT_NE(&Game(), before);
  Step();
  EXPECT_EQ(LevelIndex(), 1);
  EXPECT_EQ(Herd().size(), 5u);
  EXPECT_FALSE(Game().Result().has_value());
  EXPECT_FALSE(app->ActiveScene().Variables().IsTrue("GameType"));
  // Twice the delay of the dropped call, so it would have run by now had it survived.
  RunFor(1.0f);
  EXPECT_FALSE(delayedCallRan);
}

TEST_F(PuzzleManagerTest, NextInPlaceHandsTheHerdBackToThePoolBeforeTheRebuild) {
  EditShippedScene([](nlohmann::json& scene) {
    for (auto& object : scene["objects"])
      if (object["name"] == "Game Manager") object["components"][0]["fields"]["reloadScene"] = false;
  });
  LoadLevel(0);
  StartPlayAndLand();
  // The first herd's objects are kept to be matched by address against the second herd.
  std::vector<engine::Ref<engine::GameObject>> firstHerd;
  for (AnimalBody* a : Herd()) firstHerd.emplace_back(a->gameObject());
  AnimalBody* killer = Killers().at(0);
  killer->KillOne([] {});  // grows the killer; the copy must come back as a plain animal
  Tap(*killer);
  ASSERT_TRUE(*Game().Result());
  const PuzzleManager* manager = &Game();

  Game().GameNext(true);
  // No step is run in between: without a reload the same manager rebuilds the level within the
  // call.
  EXPECT_EQ(&Game(), manager);
  EXPECT_EQ(LevelIndex(), 1);
  EXPECT_FALSE(Game().Result().has_value());
  const std::vector<AnimalBody*> herd = Herd();
  ASSERT_EQ(herd.size(), 5u);
  EXPECT_EQ(Killers().size(), 1u);
  for (AnimalBody* a : herd) {
    EXPECT_FALSE(a->gameObject().ActiveSelf());
    EXPECT_EQ(a->CurrentState(), AnimalType::Alive);
    // A plain animal's model has scale 0.4. The killer grown above would show a different value if
    // its copy were reused without being reset.
    EXPECT_NEAR(a->Model()->LocalScale().x, 0.4f, 1e-5f);
  }
  // Every copy of the earlier herd was handed back and is reused, none left behind in play.
  int reused = 0;
  for (const auto& copy : firstHerd)
    for (AnimalBody* a : herd)
      if (copy.Get() == &a->gameObject()) ++reused;
  // The new herd's species are drawn again, so some old copies may find no use; only some reuse
  // can be expected, not five out of five.
  EXPECT_GT(reused, 0);
  for (const auto& copy : firstHerd) {
    ASSERT_TRUE(copy);
    // This holds for both kinds of copy: the reused ones wait hidden for play to start, the others
    // rest in the pool.
    EXPECT_FALSE(copy->ActiveSelf());
  }

  // The new level plays and ends on its own, and advances once.
  StartPlayAndLand();
  Tap(*Killers().at(0));
  EXPECT_TRUE(*Game().Result());
  // The first win stored 1 and this one stores 2; a win handled twice would show as 3.
  EXPECT_EQ(LevelIndex(), 2);
}

}  // namespace
}  // namespace herd::test
