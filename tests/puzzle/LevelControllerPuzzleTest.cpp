/*
 * Loads a level controller from JSON built per case and checks how it picks, stores, advances and
 * builds levels. The index and the "Clearance" flag travel through the preference store: a case
 * writes them before Load(), the controller reads them while loading, and LevelUp() writes them
 * back. Builds go from the controller to a recorder component, which appends text to a list owned
 * by the fixture. Passing the end of the list trims and reshuffles it with fixed seeds, so the
 * expected orders and random draws are exact.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Registry.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "support/AppFixture.h"
#include "toolkit/ILevelBuild.h"
#include "toolkit/SeededRandom.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using engine::Prefs;
using nlohmann::json;

// The scene loader creates the recorder from its type name and cannot hand it a list, so the
// recorder reaches the fixture's one through this pointer. It is null outside a running case, and
// calls are then dropped.
std::vector<std::string>* builds = nullptr;

/// A game controller that writes down each build call.
class BuildRecorder : public engine::Component, public Pelmor::ILevelBuild {
 public:
  // An entry reads like "BeforeBuild(L2,102,false)", so comparing strings checks the level, its
  // seed, the editor flag and the order of calls together.
  void BeforeBuild(const LevelItemPuzzle& level, bool editor) override {
    if (builds) builds->push_back("BeforeBuild(" + level.levelname + "," + std::to_string(level.seed) + "," +
                                  (editor ? "true" : "false") + ")");
  }
  void GameBuild(bool editor) override {
    if (builds) builds->push_back(std::string("GameBuild(") + (editor ? "true" : "false") + ")");
  }
};

// Lets the type name "BuildRecorder" in the scene JSON of Load() resolve to this class.
HERD_REGISTER_COMPONENT(BuildRecorder);

class LevelControllerPuzzleTest : public herd::test::AppTest {
 protected:
  // The app is not started here: Load() does that on first use, after the case has stored its
  // preferences.
  void SetUp() override {
    AppTest::SetUp();
    Prefs::Close();  // a fresh in-memory store for every case
    builds = &calls;
  }
  // The pointer is cleared after the base teardown, so a build call during it would still find a
  // live list. It must not outlast the case, because `calls` dies with the fixture.
  void TearDown() override {
    AppTest::TearDown();
    Prefs::Close();
    builds = nullptr;
  }

  /// Entries "L0", "L1", ... with seeds 100, 101, ...
  static json Levels(int count) {
    json list = json::array();
    for (int i = 0; i < count; ++i)
      list.push_back({{"levelname", "L" + std::to_string(i)}, {"seed", 100 + i}});
    return list;
  }
  // Both ends are included: Names(0, 3) gives four names.
  static std::vector<std::string> Names(int first, int last) {
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i) out.push_back("L" + std::to_string(i));
    return out;
  }

  /// Loads a scene holding the controller with `fields` (deleteAll off unless given) and a game
  /// controller object "Game" carrying a BuildRecorder.
  LevelControllerPuzzle& Load(json fields, bool withRecorder = true) {
    // With deleteAll on, the controller would wipe the preferences that a case stored just before
    // loading.
    if (!fields.contains("deleteAll")) fields["deleteAll"] = false;
    // A key that is present with a null value counts as contained, so a case can pass null to
    // leave the controller without a game controller.
    if (!fields.contains("gameCtrl")) fields["gameCtrl"] = "Game";
    json game = {{"name", "Game"}, {"components", json::array()}};
    if (withRecorder) game["components"].push_back({{"type", "BuildRecorder"}});
    // The controller has to stay the first component of the first object: the case for an empty
    // list expects the error path $.objects[0].components[0].
    json scene = {{"name", "Level"},
                  {"objects", {{{"name", "Levels"}, {"components", {{{"type", "LevelControllerPuzzle"}, {"fields", fields}}}}},
                               game}}};
    content.Write("scenes/level.json", scene.dump());
    // Further calls in one case keep the app and its preferences and replace the scene, which
    // destroys the controller returned earlier.
    if (!app) StartApp();
    app->LoadSceneFileNow("scenes/level.json");
    LevelControllerPuzzle* controller = app->ActiveScene().Find("Levels")->GetComponent<LevelControllerPuzzle>();
    // ASSERT_NE returns without a value, so it cannot be used in a function that returns a
    // reference.
    EXPECT_NE(controller, nullptr);
    return *controller;
  }

  static std::vector<std::string> ListNames(const LevelControllerPuzzle& c) {
    std::vector<std::string> out;
    for (const auto& item : c.levelList) out.push_back(item.levelname);
    return out;
  }

  // Keeps growing over several loads in one case, which is why loops that read its front clear it
  // after each row.
  std::vector<std::string> calls;
};

// The capture is opened before Load() and so covers the app's start too: the screen size has to be
// the one info line, with no warning beside it.
TEST_F(LevelControllerPuzzleTest, FirstRunStartsAtTheBeginningOfTheAuthoredList) {
  LogCapture log;
  LevelControllerPuzzle& c = Load({{"levelList", Levels(4)}});
  EXPECT_EQ(c.levelIndex, 0);
  EXPECT_FALSE(c.Clearance);
  EXPECT_EQ(ListNames(c), Names(0, 3));
  EXPECT_EQ(LevelControllerPuzzle::instance.Get(), &c);
  EXPECT_EQ(log.Texts(LogLevel::Info), std::vector<std::string>{"720 x 1280"});
  EXPECT_TRUE(log.Texts(LogLevel::Warning).empty());
}

// The scene's own index 7 must lose in every row. A stored -3 gives 0, neither 7 nor a position
// counted from the end.
TEST_F(LevelControllerPuzzleTest, StoredIndexRestoresWhenPositive) {
  struct Case { int stored, restored; };
  const Case cases[] = {{-3, 0}, {0, 0}, {1, 1}, {4, 4}, {9, 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stored);
    Prefs::SetInt("levelIndex", k.stored);
    EXPECT_EQ(Load({{"levelList", Levels(10)}, {"levelIndex", 7}}).levelIndex, k.restored);
  }
}

// A stored Clearance of 1 would reshuffle the list at load, so finding L0 to L9 in order shows
// that the store is wiped before it is read. The scene's index 3 then stands, and keys that belong
// to other components go as well.
TEST_F(LevelControllerPuzzleTest, DeleteAllClearsTheStoreAndKeepsTheScenesIndex) {
  Prefs::SetInt("levelIndex", 5);
  Prefs::SetInt("Clearance", 1);
  Prefs::SetInt("cameraOnlyPlayer", 1);
  Prefs::SetString("Vosk_Other", "x");
  LevelControllerPuzzle& c = Load({{"deleteAll", true}, {"levelList", Levels(10)}, {"levelIndex", 3}});
  EXPECT_EQ(c.levelIndex, 3);
  EXPECT_FALSE(c.Clearance);
  EXPECT_EQ(ListNames(c), Names(0, 9));
  EXPECT_FALSE(Prefs::HasKey("cameraOnlyPlayer"));
  EXPECT_FALSE(Prefs::HasKey("Vosk_Other"));
  EXPECT_FALSE(Prefs::HasKey("Clearance"));
}

TEST_F(LevelControllerPuzzleTest, LevelUpWithinTheListStoresOnlyTheIndex) {
  Prefs::SetInt("levelIndex", 1);
  LevelControllerPuzzle& c = Load({{"levelList", Levels(10)}});
  EXPECT_EQ(c.LevelUp(), 2);
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 2);
  EXPECT_FALSE(Prefs::HasKey("Clearance"));
  EXPECT_EQ(ListNames(c), Names(0, 9));
}

// Orders worked out by hand from the seeded shuffle: "L2".."L9" with seed 10 and with seed 11.
const std::vector<std::string> kTrimmedSeed10{"L9", "L8", "L3", "L4", "L5", "L7", "L6", "L2"};
// Both orders lack L0 and L1 because the trim positions {0, 0} apply one after the other: the
// first removes L0, which moves L1 to position 0, and the second removes that.
const std::vector<std::string> kTrimmedSeed11{"L5", "L3", "L6", "L9", "L4", "L7", "L2", "L8"};

// Going up from 9 passes the end of ten entries, and trimming leaves eight. Looping then restarts
// at 1, or at 0 when passLevelOne is off. Without looping the index stays on the last entry, 7,
// whatever passLevelOne says.
TEST_F(LevelControllerPuzzleTest, PassingTheEndTrimsReshufflesAndWraps) {
  struct Case { bool loopLevel, passLevelOne; int wrapped; };
  const Case cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 7}, {false, false, 7}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.loopLevel << k.passLevelOne);
    // A Clearance left by the previous row would trim the list at load and switch the shuffle to
    // seed 11.
    Prefs::DeleteAll();
    Prefs::SetInt("levelIndex", 9);
    LevelControllerPuzzle& c = Load({{"levelList", Levels(10)},
                                     {"OutLevelWhenClearance", {0, 0}},
                                     {"loopLevel", k.loopLevel},
                                     {"passLevelOne", k.passLevelOne}});
    ASSERT_EQ(c.levelIndex, 9);
    EXPECT_EQ(c.LevelUp(), k.wrapped);
    EXPECT_TRUE(c.Clearance);
    EXPECT_EQ(ListNames(c), kTrimmedSeed10);
    EXPECT_EQ(Prefs::GetInt("Clearance"), 1);
    EXPECT_EQ(Prefs::GetInt("levelIndex"), k.wrapped);
  }
}

// With Clearance already stored, trimming and shuffling happen during the load, and index 6 still
// fits the eight entries left.
TEST_F(LevelControllerPuzzleTest, LaterRunsTrimOnceAndReshuffleWithSeed11) {
  Prefs::SetInt("Clearance", 1);
  Prefs::SetInt("levelIndex", 6);
  LevelControllerPuzzle& c = Load({{"levelList", Levels(10)}, {"OutLevelWhenClearance", {0, 0}}});
  EXPECT_TRUE(c.Clearance);
  EXPECT_EQ(c.levelIndex, 6);
  EXPECT_EQ(ListNames(c), kTrimmedSeed11);
  // This call goes from 6 to 7, the last entry; the next one passes the end and wraps to 1.
  c.LevelUp();
  EXPECT_EQ(c.LevelUp(), 1);
  // The current eight reshuffled with seed 11 again; nothing more removed.
  EXPECT_EQ(ListNames(c), (std::vector<std::string>{"L9", "L3", "L4", "L8", "L6", "L7", "L5", "L2"}));
}

TEST_F(LevelControllerPuzzleTest, ASecondPassInTheSameRunUsesSeed11OnTheCurrentOrder) {
  Prefs::SetInt("levelIndex", 9);
  LevelControllerPuzzle& c = Load({{"levelList", Levels(10)}, {"OutLevelWhenClearance", {0, 0}}});
  c.LevelUp();
  ASSERT_EQ(ListNames(c), kTrimmedSeed10);
  // Seven calls starting from index 1: six reach 7, and the seventh passes the end and wraps to 1.
  // The seed is the same as in the case above, but the shuffle starts from another order and so
  // ends in another one.
  for (int i = 1; i < 8; ++i) c.LevelUp();
  EXPECT_EQ(c.levelIndex, 1);
  EXPECT_EQ(ListNames(c), (std::vector<std::string>{"L4", "L8", "L5", "L2", "L3", "L7", "L9", "L6"}));
}

// Both builds take the same path and differ in the flag. BeforeBuild has to come first, as it is
// the call that carries the level.
TEST_F(LevelControllerPuzzleTest, BuildHandsTheCurrentEntryToTheGameController) {
  Prefs::SetInt("levelIndex", 2);
  LevelControllerPuzzle& c = Load({{"levelList", Levels(4)}});
  c.BuildLevel();
  c.BuildLevelEditor();
  EXPECT_EQ(calls, (std::vector<std::string>{"BeforeBuild(L2,102,false)", "GameBuild(false)",
                                             "BeforeBuild(L2,102,true)", "GameBuild(true)"}));
}

TEST_F(LevelControllerPuzzleTest, EachBuildReseedsTheLevelsGenerator) {
  LevelControllerPuzzle& c = Load({{"levelList", {{{"levelname", "only"}, {"seed", 42}}}}});
  c.BuildLevel();
  // The first draws of seed 42, worked out by hand.
  EXPECT_EQ(c.Rand.NextDouble(), 0.6681064659115423);
  // Moves the generator on, so the first value coming back after the second build proves a restart
  // rather than a generator that repeats one number.
  EXPECT_EQ(c.Rand.NextDouble(), 0.14090729837348093);
  c.BuildLevel();
  EXPECT_EQ(c.Rand.NextDouble(), 0.6681064659115423);
}

TEST_F(LevelControllerPuzzleTest, AnEmptyListIsReportedAndBuildsNothing) {
  // Content cannot give an empty list (see below); code can empty it.
  LevelControllerPuzzle& c = Load({{"levelList", Levels(1)}});
  // Emptied after the load and before the capture opens, so the log holds just what the two builds
  // report.
  c.levelList.clear();
  LogCapture log;
  c.BuildLevel();
  c.BuildLevelEditor();
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{"Put some level information", "Put some level information"}));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(c.Rand.NextDouble(), 0.8052326854342747);  // still the initial generator, seed 1319
}

// With no entry there is nothing to advance or wrap to, so neither key is written. A list of one
// entry, by contrast, wraps onto itself and stores both.
TEST_F(LevelControllerPuzzleTest, LevelUpOnAnEmptyListIsReportedAndStoresNothing) {
  LevelControllerPuzzle& c = Load({{"levelList", Levels(1)}});
  c.levelList.clear();
  LogCapture log;
  EXPECT_EQ(c.LevelUp(), 0);
  EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{"Put some level information"});
  EXPECT_FALSE(c.Clearance);
  EXPECT_FALSE(engine::Prefs::HasKey("levelIndex"));
  EXPECT_FALSE(engine::Prefs::HasKey("Clearance"));
}

// Uses try and catch because the text matters as well as the type: it has to name the file, the
// JSON path and the reason. The failure after Load() is reached only if nothing was thrown.
TEST_F(LevelControllerPuzzleTest, AnEmptyListInContentIsRefusedWhereItIsWritten) {
  try {
    Load({{"levelList", json::array()}});
    ADD_FAILURE() << "loaded a level controller without levels";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()), "scenes/level.json: $.objects[0].components[0].fields.levelList: "
                                     "expected at least one level (Put some level information)");
  }
}

// Covers three ways to have nobody to build: no object named, an object without a build component,
// and an object destroyed after loading. None of them may lead to a recorded call, and the first
// two also show that the reseed still happens and that no error is logged.
TEST_F(LevelControllerPuzzleTest, AMissingGameControllerOnlyReseeds) {
  struct Case { json gameCtrl; bool recorder; };
  const Case cases[] = {{nullptr, true}, {"Game", false}};
  for (const Case& k : cases) {
    LogCapture log;
    LevelControllerPuzzle& c = Load({{"levelList", {{{"levelname", "x"}, {"seed", 42}}}}, {"gameCtrl", k.gameCtrl}},
                                    k.recorder);
    c.BuildLevel();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
    EXPECT_EQ(c.Rand.NextDouble(), 0.6681064659115423);
  }
  LevelControllerPuzzle& c = Load({{"levelList", Levels(2)}});
  // Destroyed after the load, so the controller has to notice the loss when it builds.
  DestroyNow(*app->ActiveScene().Find("Game"));
  c.BuildLevel();
  EXPECT_TRUE(calls.empty());
}

// Ten entries allow indices 0 to 9, so 10 is the first one too far. The corrected index follows
// the wrap rules of LevelUp(): 1 or 0 when looping, the last entry 9 when not.
TEST_F(LevelControllerPuzzleTest, AStoredIndexBeyondTheListIsBroughtBackAndStored) {
  struct Case { bool loopLevel, passLevelOne; int stored, expected; };
  const Case cases[] = {{true, true, 12, 1}, {true, false, 12, 0}, {false, true, 12, 9}, {true, true, 10, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stored);
    Prefs::SetInt("levelIndex", k.stored);
    LogCapture log;
    LevelControllerPuzzle& c = Load({{"levelList", Levels(10)}, {"loopLevel", k.loopLevel}, {"passLevelOne", k.passLevelOne}});
    EXPECT_EQ(c.levelIndex, k.expected);
    EXPECT_EQ(Prefs::GetInt("levelIndex"), k.expected);
    EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
    c.BuildLevel();
    // Name and seed match the index only while the list keeps its authored order, so this also
    // shows that correcting the index neither trims nor shuffles.
    EXPECT_EQ(calls.front(), "BeforeBuild(L" + std::to_string(k.expected) + "," + std::to_string(100 + k.expected) + ",false)");
    calls.clear();
  }
}

// The range check has to come after the trim: checked against ten entries, 9 would pass and then
// point beyond the eight that remain. With looping on, it goes to 1.
TEST_F(LevelControllerPuzzleTest, AListShortenedByTrimmingBringsTheIndexBack) {
  Prefs::SetInt("Clearance", 1);
  Prefs::SetInt("levelIndex", 9);  // valid for the ten authored entries, not for the eight left
  LogCapture log;
  LevelControllerPuzzle& c = Load({{"levelList", Levels(10)}, {"OutLevelWhenClearance", {0, 0}}});
  EXPECT_EQ(c.levelIndex, 1);
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 1);
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
}

// Looping past the first level would lead to index 1, which a single entry does not have, so the
// index settles on 0 and the build still finds its level.
TEST_F(LevelControllerPuzzleTest, WrappingAOneEntryListStaysOnIt) {
  LogCapture log;
  LevelControllerPuzzle& c = Load({{"levelList", {{{"levelname", "solo"}, {"seed", 5}}}}});
  EXPECT_EQ(c.LevelUp(), 0);
  EXPECT_EQ(Prefs::GetInt("levelIndex"), 0);
  EXPECT_EQ(Prefs::GetInt("Clearance"), 1);
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
  c.BuildLevel();
  EXPECT_EQ(calls.front(), "BeforeBuild(solo,5,false)");
}

// levelIndex is a public field, so BuildLevel() has to check it again instead of relying on the
// check at load. Too large and negative values both go to 0 here, because passLevelOne is off.
TEST_F(LevelControllerPuzzleTest, AnIndexWrittenFromOutsideIsBroughtBackAtBuild) {
  LevelControllerPuzzle& c = Load({{"levelList", Levels(3)}, {"passLevelOne", false}});
  for (int written : {99, -4}) {
    SCOPED_TRACE(written);
    c.levelIndex = written;
    LogCapture log;
    c.BuildLevel();
    EXPECT_EQ(c.levelIndex, 0);
    EXPECT_EQ(Prefs::GetInt("levelIndex"), 0);
    EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(calls.front(), "BeforeBuild(L0,100,false)");
    calls.clear();
  }
}

// A position outside the list is skipped without ending the trim, so the last 0 still takes
// effect. The result equals the order for plain {0, 0}, which shows that skipped positions do not
// disturb the shuffle.
TEST_F(LevelControllerPuzzleTest, OutOfListTrimPositionsAreSkippedWithAWarning) {
  Prefs::SetInt("levelIndex", 9);
  LevelControllerPuzzle& c = Load({{"levelList", Levels(10)}, {"OutLevelWhenClearance", {0, 20, -1, 0}}});
  // Opened after the load, so the two warnings counted below come from LevelUp() alone.
  LogCapture log;
  c.LevelUp();
  // 0 and 0 remove "L0" and "L1"; 20 and -1 lie outside at their turn.
  EXPECT_EQ(ListNames(c), kTrimmedSeed10);
  const auto warnings = log.Texts(LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("20"), std::string::npos);
  EXPECT_NE(warnings[1].find("-1"), std::string::npos);
}

TEST_F(LevelControllerPuzzleTest, FullFpsHandsTheRateBackToThePlatform) {
  // Started by hand because the rate has to be set before the first load. Without fullFps the
  // controller leaves the 30 alone; with it the rate becomes -1, the value for no fixed target.
  StartApp();
  app->TargetFrameRate(30);
  Load({{"levelList", Levels(1)}});
  EXPECT_EQ(app->TargetFrameRate(), 30);
  Load({{"levelList", Levels(1)}, {"fullFps", true}});
  EXPECT_EQ(app->TargetFrameRate(), -1);
}

TEST_F(LevelControllerPuzzleTest, InstanceIsTheLastControllerCreated) {
  LevelControllerPuzzle& first = Load({{"levelList", Levels(1)}});
  // The second load destroys the first controller, after which `first` must not be touched. The
  // Ref can still be asked, since it turns empty when its object goes.
  engine::Ref<LevelControllerPuzzle> firstRef(first);
  LevelControllerPuzzle& second = Load({{"levelList", Levels(1)}});
  EXPECT_FALSE(firstRef);
  EXPECT_EQ(LevelControllerPuzzle::instance.Get(), &second);
}

// The list is replaced, not extended: three entries become 50, not 53. Names count from 1, so
// position 9 holds "Level 10".
TEST_F(LevelControllerPuzzleTest, AddEmptyLevelFillsFiftyBlankEntries) {
  LevelControllerPuzzle& c = Load({{"levelList", Levels(3)}});
  c.AddEmptyLevel();
  ASSERT_EQ(c.levelList.size(), 50u);
  EXPECT_EQ(c.levelList.front().levelname, "Level 1");
  EXPECT_EQ(c.levelList[9].levelname, "Level 10");
  EXPECT_EQ(c.levelList.back().levelname, "Level 50");
  for (const auto& item : c.levelList) {
    EXPECT_EQ(item.seed, 0);
    EXPECT_FALSE(item.levelPrefab);
  }
}

// The number 3 is not converted to a bool: the loader throws, so a mistyped field cannot slip
// through as true.
TEST_F(LevelControllerPuzzleTest, SceneFieldsOfTheWrongTypeStopTheLoad) {
  StartApp();
  json scene = {{"name", "Level"},
                {"objects", {{{"name", "Levels"},
                              {"components", {{{"type", "LevelControllerPuzzle"}, {"fields", {{"loopLevel", 3}}}}}}}}}};
  content.Write("scenes/bad.json", scene.dump());
  EXPECT_THROW(app->LoadSceneFileNow("scenes/bad.json"), engine::ContentError);
}

}  // namespace

namespace {

TEST_F(LevelControllerPuzzleTest, AChosenStartLevelIsPlayedWithoutStoringItUntilAWin) {
  // StartLevel is static and outlives the scene and the fixture, so a value left behind would
  // steer later cases. The destructor clears it even when an exception ends this one early.
  struct Reset {
    ~Reset() { LevelControllerPuzzle::StartLevel.reset(); }
  } reset;
  engine::Prefs::SetInt("levelIndex", 5);
  LevelControllerPuzzle::StartLevel = 2;
  EXPECT_EQ(Load({{"levelList", Levels(10)}}).levelIndex, 2);
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 5);
  // A loss reloads the scene: the chosen level again, progress still untouched.
  EXPECT_EQ(Load({{"levelList", Levels(10)}}).levelIndex, 2);
  LevelControllerPuzzle& c = Load({{"levelList", Levels(10)}});
  c.BuildLevel();
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 5);
  // A win stores the level after the chosen one, and from then on the store leads.
  EXPECT_EQ(c.LevelUp(), 3);
  // Progress moves from 5 back to 3, because LevelUp() counts from the level being played, 2, and
  // not from the stored one.
  EXPECT_EQ(engine::Prefs::GetInt("levelIndex"), 3);
  // Left set, it would override the store again and the load below would start at 2 instead of 3.
  EXPECT_FALSE(LevelControllerPuzzle::StartLevel);
  EXPECT_EQ(Load({{"levelList", Levels(10)}}).levelIndex, 3);
}

}  // namespace
