/*
 * Checks the editing of a puzzle scene's level list from two sides. The first fixture splices a
 * list between two fixed pieces of hand-formatted scene text, runs `herd levels` on the result,
 * and compares exit codes, messages and the bytes left on disk. The second opens a scene through
 * LevelListFile and calls the controller's own operations in process, so that filling the list and
 * trimming it at clearance can be examined entry by entry. The tool tests share the clearance
 * positions [0, 3] held in the text after the list, and several expected outputs are worked out
 * from them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "puzzle/LevelListFile.h"
#include "support/AppFixture.h"
#include "support/RunHerd.h"

namespace herd::test {
namespace {

using nlohmann::json;

// Binary mode keeps line endings as they are on disk, which the byte-for-byte comparisons need. A
// file that cannot be opened reads as an empty string, so a missing scene shows up as a failed
// comparison and not as an exception.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The smallest template the search can judge: a root object with nothing but a name.
std::string LevelTemplate(const std::string& name) { return json{{"name", name}}.dump(); }

// A scene written the way no serialiser would: four-space indents, keys out of their usual
// order, a number spelled "10.50" and one-line objects. The writer must keep all of it.
const std::string kBeforeList =
    "{\n"
    "    \"objects\": [\n"
    "        {\"name\": \"Sun\", \"transform\": {\"position\": [0, 10.50, 0]}},\n"
    "        {\n"
    "            \"name\": \"Levels\",\n"
    "            \"components\": [\n"
    "                {\n"
    "                    \"fields\": {\n"
    "                        \"levelList\": ";
// The positions [0, 3] are used by later tests: with five entries both name one, while with three
// entries the 3 falls outside. Changing them changes the expected clearance output.
const std::string kAfterList =
    ",\n"
    "                        \"OutLevelWhenClearance\": [0, 3],\n"
    "                        \"deleteAll\": false\n"
    "                    },\n"
    "                    \"type\": \"LevelControllerPuzzle\"\n"
    "                }\n"
    "            ]\n"
    "        }\n"
    "    ],\n"
    "    \"name\": \"Edit me\"\n"
    "}\n";
// Exactly one entry, since the refusal message quotes the count. Its keys are in reverse
// alphabetical order and on one line, as a person might write them.
const std::string kOldList =
    "[\n"
    "                            {\"seed\": 7, \"levelname\": \"Old\"}\n"
    "                        ]";

/// A content folder with one scene holding a puzzle level controller, edited by the real
/// `herd levels` commands.
class LevelListToolTest : public AppTest {
 protected:
  // The build list holds this one scene, so it can be named by build index 0, and any higher index
  // is an error.
  void SetUp() override {
    AppTest::SetUp();
    content.Write("build.json", R"({"scenes": ["scenes/edit.json"]})");
  }

  std::filesystem::path Scene() const { return content.Path() / "scenes/edit.json"; }
  std::filesystem::path Backup() const { return content.Path() / "scenes/edit.json.bak"; }

  // Replaces the scene and returns the exact text written, for callers that later compare it with
  // the file or its backup.
  std::string WriteScene(const std::string& list) {
    const std::string text = kBeforeList + list + kAfterList;
    content.Write("scenes/edit.json", text);
    return text;
  }

  // Puts the command word in front and the folder and scene options behind the caller's arguments.
  // Tests that choose their own --scene, or leave it out, must call RunHerd directly.
  HerdRun Levels(std::vector<std::string> args) {
    args.insert(args.begin(), "levels");
    args.insert(args.end(), {"--content-dir", content.Path().string(), "--scene", "scenes/edit.json"});
    return RunHerd(args);
  }

  /// The list a run wrote, checking that every byte around it is the old file's.
  json WrittenList() {
    // Cutting the list out by the lengths of the two fixed pieces works only while those pieces
    // are unchanged, so both are compared as well. ASSERT macros cannot be used in a function that
    // returns a value, hence EXPECT here.
    const std::string text = ReadFile(Scene());
    EXPECT_EQ(text.substr(0, kBeforeList.size()), kBeforeList);
    // Without this check the subtractions below would wrap around on a short file. The null value
    // returned instead has size 0, so the callers' size checks fail.
    if (text.size() < kBeforeList.size() + kAfterList.size()) return json();
    EXPECT_EQ(text.substr(text.size() - kAfterList.size()), kAfterList);
    return json::parse(text.substr(kBeforeList.size(), text.size() - kBeforeList.size() - kAfterList.size()));
  }
};

TEST_F(LevelListToolTest, WriterChangesOnlyTheListAndKeepsABackup) {
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::string> args;
    int exitCode;
    bool written;
  };
  // Exit code 1 covers both a refused replacement and a search without a match. --dry-run does not
  // soften a refusal: the same list gives 1 with it and without it.
  const Case cases[] = {
      {"a dry run shows the change and writes nothing", "[]", {"add-empty", "--dry-run"}, 0, false},
      {"a list with entries is not replaced without --force", kOldList, {"add-empty"}, 1, false},
      {"a dry run of a refused replacement still refuses", kOldList, {"add-empty", "--dry-run"}, 1, false},
      {"an empty list is filled", "[]", {"add-empty"}, 0, true},
      {"--force replaces the entries", kOldList, {"add-empty", "--force"}, 0, true},
      {"a search that finds nothing leaves the file", "[]", {"fill-from-templates"}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that writes leaves a backup behind, which would fail the next case that expects none,
    // as happens with the last two.
    std::filesystem::remove(Backup());
    const std::string before = WriteScene(c.list);
    const HerdRun run = Levels(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // When nothing is to be written, the scene must keep every byte and no backup may appear,
    // whether the run succeeded or was refused.
    if (!c.written) {
      EXPECT_EQ(ReadFile(Scene()), before);
      EXPECT_FALSE(std::filesystem::exists(Backup()));
      continue;
    }
    // The backup holds the text from before this run, including the old entries that --force
    // replaced.
    EXPECT_EQ(ReadFile(Backup()), before);
    const json list = WrittenList();
    // Stops the test on a short list, because indexing a constant json array past its end is
    // undefined.
    ASSERT_EQ(list.size(), 50u);
    // Whole objects are compared, so an empty entry may carry no levelPrefab or other extra key.
    // Names count from 1 while indices count from 0: index 49 is "Level 50".
    EXPECT_EQ(list[0], json({{"levelname", "Level 1"}, {"seed", 0}}));
    EXPECT_EQ(list[49], json({{"levelname", "Level 50"}, {"seed", 0}}));
    // Nothing is left behind in the folder but the file and its backup.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scene().parent_path()), {}), 2);
  }
}

// The writer keeps what is around the scene as it was: a link stays a link to the edited file,
// a read-only scene is refused with one line, and hidden temporary files a killed run left are
// cleared away; the backup, like the scene, is written whole through a temporary file.
TEST_F(LevelListToolTest, WriterKeepsLinksRefusesReadOnlyScenesAndClearsWhatAKillLeft) {
  namespace fs = std::filesystem;
  const fs::path folder = Scene().parent_path();
  {
    SCOPED_TRACE("a linked scene");
    const std::string before = kBeforeList + "[]" + kAfterList;
    content.Write("scenes/real/edit.json", before);
    fs::remove(Scene());
    // The target is relative, so it is resolved from the folder of the link and leads to
    // scenes/real/edit.json.
    fs::create_symlink("real/edit.json", Scene());
    const HerdRun run = Levels({"add-empty"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(Scene()));
    // Replacing the link by a plain file, or rewriting its target as an absolute path, would fail
    // here.
    EXPECT_EQ(fs::read_symlink(Scene()), "real/edit.json");
    EXPECT_EQ(WrittenList().size(), 50u);
    // The backup is expected beside the link, not beside the real file.
    EXPECT_EQ(ReadFile(Backup()), before);
    // The link has to go before the next block, whose scene would otherwise be written through it,
    // and the backup too, as that block expects none.
    fs::remove(Scene());
    fs::remove_all(folder / "real");
    fs::remove(Backup());
  }
  {
    SCOPED_TRACE("a read-only scene");
    const std::string before = WriteScene("[]");
    // The default mode replaces the permissions, so no write bit is left for anyone.
    fs::permissions(Scene(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const HerdRun run = Levels({"add-empty"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(Scene().string() + ": the file is read-only; nothing was changed"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(Scene()), before);
    EXPECT_FALSE(fs::exists(Backup()));
    // Gives the owner the write bit back so that the next block can write the scene again.
    fs::permissions(Scene(), fs::perms::owner_write, fs::perm_options::add);
  }
  {
    SCOPED_TRACE("what a kill left");
    WriteScene("[]");
    // Leftovers are known by their names: a dot, the name of the scene or of its backup, a dot and
    // a six-character suffix. The third file has the same suffix but belongs to another scene, so
    // it must stay.
    content.Write("scenes/.edit.json.a1B2c3", "half a file");
    content.Write("scenes/.edit.json.bak.Zz9y8X", "");
    content.Write("scenes/.other.json.a1B2c3", "not ours");
    const HerdRun run = Levels({"add-empty"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(folder / ".edit.json.a1B2c3"));
    EXPECT_FALSE(fs::exists(folder / ".edit.json.bak.Zz9y8X"));
    EXPECT_TRUE(fs::exists(folder / ".other.json.a1B2c3"));
  }
}

TEST_F(LevelListToolTest, ReportsWhatItWouldChangeAndWhatItRefuses) {
  WriteScene("[]");
  const HerdRun dry = Levels({"add-empty", "--dry-run"});
  EXPECT_NE(dry.out.find("--- scenes/edit.json\n"), std::string::npos) << dry.out;
  // The new entries follow the scene's own four-space step: levelList stands at 24 spaces, an
  // entry's brace at 28 and its keys at 32.
  EXPECT_NE(dry.out.find("+                                \"levelname\": \"Level 50\",\n"), std::string::npos) << dry.out;

  WriteScene(kOldList);
  const HerdRun refused = Levels({"add-empty"});
  // The path uses indices from 0: "Levels" is the second object, after "Sun", and the controller
  // is its first component.
  EXPECT_EQ(refused.err,
            "scenes/edit.json: $.objects[1].components[0].fields.levelList: holds 1 entries; add --force to replace "
            "them (or --dry-run to see the change)\n");

  WriteScene("[]");
  const HerdRun nothing = Levels({"fill-from-templates"});
  EXPECT_NE(nothing.err.find("no template under content/templates has \"Level \" in its name"), std::string::npos)
      << nothing.err;

  const HerdRun typo = Levels({"add-empty", "--froce"});
  // A mistake in the command line gives 2, apart from the 1 of a command that was understood but
  // refused.
  EXPECT_EQ(typo.exitCode, 2);
  EXPECT_EQ(typo.err, "herd levels: unknown option '--froce' (see herd levels --help)\n");
}

TEST_F(LevelListToolTest, FillFromTemplatesWritesTheTemplatesInNaturalOrderAndWarnsOfLostPositions) {
  // The names are chosen to tell natural order from plain text order, which would put "Level 10"
  // before "Level 2". They also lie in two folders, so the search has to go below templates/.
  content.Write("templates/levels/Level 10.json", LevelTemplate("Level 10"));
  content.Write("templates/levels/Level 2.json", LevelTemplate("Level 2"));
  content.Write("templates/Level 1.json", LevelTemplate("Level 1"));
  content.Write("templates/cow.json", LevelTemplate("Cow"));
  WriteScene("[]");
  const HerdRun run = Levels({"fill-from-templates"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Each levelPrefab is a path relative to the content folder, and the cow is left out because its
  // name lacks "Level ".
  EXPECT_EQ(WrittenList(), json::parse(R"([
      {"levelname": "Level 1", "levelPrefab": "templates/Level 1.json", "seed": 0},
      {"levelname": "Level 2", "levelPrefab": "templates/levels/Level 2.json", "seed": 0},
      {"levelname": "Level 10", "levelPrefab": "templates/levels/Level 10.json", "seed": 0}])"));
  // [0, 3]: after the first removal two entries are left, so 3 names none.
  EXPECT_NE(run.err.find("OutLevelWhenClearance position 3 is outside the new list at its turn (2 entries left)"), std::string::npos)
      << run.err;
}

TEST_F(LevelListToolTest, ListShowsEntriesDifficultyClearanceAndProgress) {
  WriteScene(R"([{"levelname": "A", "seed": 1}, {"levelname": "B", "seed": 2}, {"levelname": "C", "seed": 3},
                 {"levelname": "D", "seed": 4}, {"levelname": "E", "seed": 5}])");
  // A fresh, empty data folder means there is no stored progress, so the next start is at index 0
  // whatever the machine holds.
  TempDir data;
  const HerdRun run = Levels({"list", "--data-dir", data.Path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("scenes/edit.json: 5 levels at $.objects[1].components[0].fields.levelList\n"), std::string::npos);
  // Index 4: a herd of 6 with 1 killer that may eat 2.
  EXPECT_NE(run.out.find("    4  E     -         5               6        1          2\n"), std::string::npos) << run.out;
  // [0, 3] removes A, then the fourth of B C D E.
  EXPECT_NE(run.out.find("removes authored entries 0 4\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the next start plays index 0 of the authored order: \"A\""), std::string::npos) << run.out;
}

// --json carries what the text shows, and a scene is named as the game names it: by name, path
// or build index.
TEST_F(LevelListToolTest, ListAsJsonForASceneNamedAnyWay) {
  WriteScene(R"([{"levelname": "A", "seed": 1}, {"levelname": "B", "seed": 2}, {"levelname": "C", "seed": 3},
                 {"levelname": "D", "seed": 4}, {"levelname": "E", "seed": 5}])");
  TempDir data;
  std::string first;
  for (const char* scene : {"edit", "scenes/edit.json", "0"}) {
    SCOPED_TRACE(scene);
    const HerdRun run = RunHerd({"--content-dir", content.Path().string(), "levels", "list", "--json", "--scene", scene,
                                 "--data-dir", data.Path().string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The first run's output becomes the reference for the other two, so the way the scene was
    // named must not show in the result.
    if (first.empty()) first = run.out;
    EXPECT_EQ(run.out, first);
  }
  const json j = json::parse(first);
  EXPECT_EQ(j["scene"], "scenes/edit.json");
  ASSERT_EQ(j["levels"].size(), 5u);
  EXPECT_EQ(j["levels"][4]["name"], "E");
  EXPECT_EQ(j["levels"][4]["herd"], 6);
  EXPECT_EQ(j["clearance"]["removes"], json({0, 4}));
  EXPECT_EQ(j["progress"]["stored"], false);
  EXPECT_EQ(j["progress"]["nextIndex"], 0);

  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // These are all mistakes in the call, so each expects exit code 2 and exactly one line of error
  // text.
  const Case cases[] = {
      {{"list", "--scene", "nowhere"}, "herd levels: --scene: no scene 'nowhere' in the build list (see herd levels --help)\n"},
      {{"list", "--scene", "3"},
       "herd levels: --scene: no scene at build index 3 (the build list has 1) (see herd levels --help)\n"},
      {{"add-empty", "--json"}, "herd levels: --json goes with list (see herd levels --help)\n"},
      {{}, "herd levels: expected a command (see herd levels --help)\n"},
      {{"find-templates"}, "herd levels: find-templates expects the text to look for (see herd levels --help)\n"},
  };
  for (const Case& c : cases) {
    // Built without the Levels helper, which would add a second --scene to some cases and hide
    // what the others leave out.
    std::vector<std::string> args = {"levels", "--content-dir", content.Path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const HerdRun run = RunHerd(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, c.err);
  }
}

/// The controller's own operations, run on a scene built aside.
class LevelListOperationTest : public AppTest {
 protected:
  void TearDown() override {
    file.reset();  // the scene goes before its application
    AppTest::TearDown();
  }
  // Writes a scene with the given list and returns the controller inside it. The reference belongs
  // to the scene held by `file`, so it is valid only until the next Open or TearDown.
  LevelControllerPuzzle& Open(const json& list) {
    content.Write("scenes/s.json", json{{"objects", {{{"name", "Levels"},
                                                      {"components", {{{"type", "LevelControllerPuzzle"},
                                                                       {"fields", {{"levelList", list}, {"deleteAll", false}}}}}}}}}}
                                       .dump());
    // The application is started once per set-up, after the scene is on disk; a second Open in the
    // same test would reuse it.
    if (!app) StartApp();
    file = std::make_unique<LevelListFile>("scenes/s.json");
    return file->Controller();
  }
  std::unique_ptr<LevelListFile> file;
};

TEST_F(LevelListOperationTest, GetLevelSearchesFirstAndLeavesTheListWhenNothingIsFound) {
  // The outer braces make this a list with one entry; one pair fewer would make it a single
  // object.
  const json kept = {{{"levelname", "Keep"}, {"seed", 9}}};
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> templates;  // path, root name
    std::vector<std::string> names;                              // the list afterwards
    bool filled;
  };
  // The name "Levels" is a near miss: it contains "Level" but no space after it, so it must not
  // match.
  const Case cases[] = {
      {"no template", {}, {"Keep"}, false},
      {"only templates without \"Level \" in their name", {{"templates/a.json", "Levels"}, {"templates/b.json", "Cow"}}, {"Keep"}, false},
      {"three matches in natural order of their paths",
       {{"templates/l/Level 10.json", "Level 10"}, {"templates/l/Level 2.json", "Level 2"}, {"templates/l/Level 1.json", "Level 1"},
        {"templates/cow.json", "Cow"}},
       {"Level 1", "Level 2", "Level 10"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Renews the fixture for each case. The test framework has already called SetUp once and will
    // call TearDown at the end, so this order keeps the calls in pairs.
    TearDown();
    SetUp();
    // Leaves only the case's own templates to be found.
    std::filesystem::remove_all(content.Path() / "templates");
    for (const auto& [path, name] : c.templates) content.Write(path, LevelTemplate(name));
    LevelControllerPuzzle& controller = Open(kept);
    // Capturing starts after Open, so messages from loading the scene are not counted among
    // GetLevel's errors.
    engine::LogCapture log;
    EXPECT_EQ(controller.GetLevel(), c.filled);
    std::vector<std::string> names;
    for (const LevelItemPuzzle& item : controller.levelList) {
      names.push_back(item.levelname);
      if (c.filled) {
        EXPECT_EQ(item.seed, 0);
        // The entry's name comes from the template's root object, and its reference must lead to
        // that same template.
        EXPECT_EQ(item.levelPrefab.Name(), item.levelname);
      }
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), c.filled ? 0u : 1u);
  }
}

TEST_F(LevelListOperationTest, GetLevelWithABrokenTemplateKeepsTheList) {
  // The name matches the search but the component type does not exist, so the failure comes from
  // loading the template and not from finding none.
  content.Write("templates/Level 1.json", R"({"name": "Level 1", "components": [{"type": "NoSuchThing"}]})");
  LevelControllerPuzzle& controller = Open({{{"levelname", "Keep"}, {"seed", 9}}});
  engine::LogCapture log;
  EXPECT_FALSE(controller.GetLevel());
  ASSERT_EQ(controller.levelList.size(), 1u);
  EXPECT_EQ(controller.levelList[0].levelname, "Keep");
  ASSERT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
  EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find("templates/Level 1.json: $.components[0].type: unknown component type"),
            std::string::npos)
      << log.Texts(engine::LogLevel::Error)[0];
}

TEST_F(LevelListOperationTest, TheListAfterClearanceIsTheOneTheGamePlays) {
  // Ten entries, [0, 0] removes the first two; the game shuffles the eight with seed 10 at the
  // first clearance and with 11 on later starts.
  json list = json::array();
  for (int i = 0; i < 10; ++i) list.push_back({{"levelname", "L" + std::to_string(i)}, {"seed", i}});
  LevelControllerPuzzle& c = Open(list);
  // Each position applies to the list left by the removals before it: the second 0 takes the
  // authored entry 1, and 20 is then tested against the remaining 8.
  c.OutLevelWhenClearance = {0, 0, 20};
  const LevelControllerPuzzle::Trim trim = c.TrimFor(10);
  EXPECT_EQ(trim.removed, (std::vector<int>{0, 1}));
  ASSERT_EQ(trim.outside.size(), 1u);
  EXPECT_EQ(trim.outside[0].position, 20);
  EXPECT_EQ(trim.outside[0].entries, 8);
  EXPECT_EQ(trim.kept, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));

  // Taken before LevelUp, which changes the controller's own list.
  const std::vector<LevelItemPuzzle> first = c.ListAfterClearance(false);
  // What the game itself does on passing the end of the list.
  c.levelIndex = 9;
  engine::LogCapture log;
  // Index 9 is the last of the ten, so this step passes the end and sets off the clearance.
  c.LevelUp();
  EXPECT_TRUE(log.Contains("LevelControllerPuzzle: OutLevelWhenClearance position 20 is outside the level list of 8 entries; skipped"));
  ASSERT_EQ(first.size(), c.levelList.size());
  // Comparing names position by position checks the shuffled order as well as which entries were
  // kept.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].levelname, c.levelList[i].levelname);
  EXPECT_EQ(c.levelList.size(), 8u);
}

}  // namespace
}  // namespace herd::test
