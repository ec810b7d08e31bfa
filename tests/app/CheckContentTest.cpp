/*
 * Checks the check-content command by damaging a content folder in a known place and comparing the
 * problems reported with the expected text. One group of cases starts from Fixture, a tiny folder
 * held as JSON values that a case edits before WriteTo puts it on disk. The others copy the
 * shipped content and edit one file of the copy, so their object indexes and counts follow the
 * shipped scenes and must change with them. Most tests run the program and read its output, where
 * the last line is a summary; the shipped-scene cases call CheckContentFolder directly and look
 * through its list of problems.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "app/CheckContent.h"
#include "engine/image/Image.h"
#include "support/AppFixture.h"
#include "support/RunHerd.h"

namespace herd::test {
namespace {

using nlohmann::json;

/// A small content folder with one of everything, all of it good.
struct Fixture {
  // The files hang together: the build list names the scene, the scene uses the template and the
  // graph, and the template uses the sprite. Damage to a file further down can therefore show up
  // again in the scene that uses it.
  json build = {{"scenes", {"scenes/main.json"}}};
  // The cases reach these objects by position: 0 is the level controller, 1 the template, 2 the
  // graph's host. A new object belongs at the end, or the edits and the expected paths shift.
  json scene = json::parse(R"({"name": "Main", "objects": [
      {"name": "Levels", "components": [{"type": "LevelControllerPuzzle",
                                        "fields": {"deleteAll": false, "levelList": [{"levelname": "One"}]}}]},
      {"template": "templates/marker.json"},
      {"name": "Screens", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/flow.json"}}]}]})");
  // The sprite's path must match the picture WriteTo saves, or the good folder would have a
  // problem of its own.
  json marker = json::parse(R"({"name": "Marker", "components": [{"type": "UiImage", "fields": {"sprite": "sprites/dot.png"}}]})");
  // Node 1 and control link 0 are what the graph cases change. The link names the node by its id,
  // so a node that fails to load leaves the link without a target.
  json graph = json::parse(R"({"nodes": [{"id": "start", "type": "StartEvent"},
      {"id": "show", "type": "SetObjectActive", "defaults": {"target": "self", "active": true}}],
      "control": [{"from": ["start", "trigger"], "to": ["show", "enter"]}]})");
  // Nothing in the scene refers to this controller or to the settings below, so damage to either
  // gives a single line.
  json animator = json::parse(R"({"parameters": [{"name": "Go", "type": "trigger"}],
      "layers": [{"name": "Base", "default": "Idle", "states": [{"name": "Idle", "clip": "Idle", "length": 1, "loop": true}],
                  "transitions": [{"from": "*", "to": "Idle", "trigger": "Go"}]}]})");
  json settings = json::parse(R"({"type": "AnimalSetting", "fields": {"speed": 2}})");
  /// Files written as they are, after the others (broken ones).
  std::vector<std::pair<std::string, std::string>> extra;
  // Set to false, the picture is not written while the template still names it.
  bool sprite = true;

  // The assertion in here ends only this function when it fails, not the test that called it; the
  // failure is still recorded.
  void WriteTo(const TempDir& dir) const {
    dir.Write("build.json", build.dump());
    dir.Write("scenes/main.json", scene.dump(2));
    dir.Write("templates/marker.json", marker.dump());
    dir.Write("graphs/flow.json", graph.dump());
    dir.Write("animators/a.json", animator.dump());
    dir.Write("settings/cow.json", settings.dump());
    if (sprite) {
      // Two by two pixels with four bytes each make the 16 bytes, all 255.
      engine::Image dot{2, 2, std::vector<std::uint8_t>(16, 255)};
      // The picture does not go through dir.Write, so its folder is made here before saving.
      std::filesystem::create_directories(dir.Path() / "sprites");
      ASSERT_TRUE(engine::Image::SavePng(dot, (dir.Path() / "sprites/dot.png").string()).Ok());
    }
    // Coming last, an extra file with the same path as one above replaces it.
    for (const auto& [path, text] : extra) dir.Write(path, text);
  }
};

// A newline at the end of the text adds no empty line, so the last entry is the last line printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CheckContent, AGoodFolderAndTheShippedContentPass) {
  TempDir dir;
  Fixture().WriteTo(dir);
  const HerdRun good = RunHerd({"check-content", "--content-dir", dir.Path().string()});
  EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
  // The counts are one for each kind of file WriteTo produces. build.json is read but not counted,
  // and the picture counts as the image.
  EXPECT_EQ(good.out,
            "check-content: 1 scene, 1 template, 1 graph, 1 animator controller, 1 settings asset, 1 image: 0 problems\n");

  // Without --content-dir the command checks the shipped content. Only the exit code is compared,
  // so added content does not change what is expected here.
  const HerdRun shipped = RunHerd({"check-content"});
  EXPECT_EQ(shipped.exitCode, 0) << shipped.out << shipped.err;
}

TEST(CheckContent, EachBrokenPieceIsOneLineNamingFileAndPlace) {
  struct Case {
    const char* what;
    // Edits the fixture in memory, before anything is written, so a case can also leave out a file
    // or add one.
    std::function<void(Fixture&)> breakIt;
    // All the lines expected, in the order printed and without the summary.
    std::vector<std::string> lines;
  };
  // Some cases expect several lines for one edit. A missing picture is reported once through the
  // scene that uses the template and once for the template itself; an unknown node adds a third
  // line, for the link that names it. In the half-written file the text is nine characters long,
  // so the parser reports column 10, just past the end.
  const Case cases[] = {
      {"a shipped scene that clears progress",
       [](Fixture& f) { f.scene["objects"][0]["components"][0]["fields"]["deleteAll"] = true; },
       {"scenes/main.json: $.objects[0].components[0].fields.deleteAll: expected false in the shipped scene "
        "scenes/main.json (left on, every start clears the player's progress)"}},
      {"deleteAll left out is on",
       [](Fixture& f) { f.scene["objects"][0]["components"][0]["fields"].erase("deleteAll"); },
       {"scenes/main.json: $.objects[0].components[0].fields: expected \"deleteAll\": false in the shipped scene "
        "scenes/main.json (left on, every start clears the player's progress)"}},
      {"an unknown component", [](Fixture& f) { f.scene["objects"][0]["components"][0]["type"] = "LevelControlerPuzzle"; },
       {"scenes/main.json: $.objects[0].components[0].type: unknown component type 'LevelControlerPuzzle'"}},
      {"a missing template", [](Fixture& f) { f.scene["objects"][1]["template"] = "templates/gone.json"; },
       {"scenes/main.json: $.objects[1].template: cannot use template 'templates/gone.json': templates/gone.json: $: "
        "cannot open file (expected a JSON file at "}},
      {"a missing image", [](Fixture& f) { f.sprite = false; },
       {"scenes/main.json: $.objects[1].template: cannot use template 'templates/marker.json': templates/marker.json: "
        "$.components[0].fields.sprite: no sprite file 'sprites/dot.png'",
        "templates/marker.json: $.components[0].fields.sprite: no sprite file 'sprites/dot.png'"}},
      {"a graph naming an unknown node", [](Fixture& f) { f.graph["nodes"][1]["type"] = "SetObjectActiv"; },
       {"scenes/main.json: $.objects[2].components[0].fields.graph: cannot load graph: graphs/flow.json: $.nodes[1].type: "
        "node 'show' (SetObjectActiv): unknown node type",
        "graphs/flow.json: $.nodes[1].type: node 'show' (SetObjectActiv): unknown node type",
        // The load goes on: what names the broken node is reported too.
        "graphs/flow.json: $.control[0].to: no node 'show'"}},
      {"a graph naming an unknown port",
       [](Fixture& f) { f.graph["control"][0]["to"] = {"show", "go"}; },
       {"scenes/main.json: $.objects[2].components[0].fields.graph: cannot load graph: graphs/flow.json: $.control[0].to: "
        "node 'show' (SetObjectActive): no control input 'go'",
        "graphs/flow.json: $.control[0].to: node 'show' (SetObjectActive): no control input 'go'"}},
      {"an animator going to a state it lacks", [](Fixture& f) { f.animator["layers"][0]["transitions"][0]["to"] = "Run"; },
       {"animators/a.json: $.layers[0].transitions[0].to: no state 'Run' in layer 'Base'"}},
      {"settings of an unknown type", [](Fixture& f) { f.settings["type"] = "CowSetting"; },
       {"settings/cow.json: $.type: unknown settings type 'CowSetting'"}},
      {"settings with an unknown field", [](Fixture& f) { f.settings["fields"]["sped"] = 2; },
       {"settings/cow.json: $.fields.sped: unknown field 'sped' of AnimalSetting"}},
      {"a file that is not JSON", [](Fixture& f) { f.extra.push_back({"templates/half.json", "{\"name\": "}); },
       {"templates/half.json: $: not valid JSON (parse error at line 1, column 10: syntax error while parsing value - "
        "unexpected end of input; expected '[', '{', or a literal)"}},
      {"a picture that does not decode", [](Fixture& f) { f.extra.push_back({"sprites/bad.png", "not a picture"}); },
       {"sprites/bad.png: $: expected a picture that decodes ("}},
      {"a build list naming a missing scene", [](Fixture& f) { f.build["scenes"].push_back("scenes/runner.json"); },
       {"build.json: $.scenes[1]: expected a scene file, there is no 'scenes/runner.json'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // A new fixture for each case, so that no edit carries over into the next.
    Fixture f;
    c.breakIt(f);
    f.WriteTo(dir);
    const HerdRun run = RunHerd({"check-content", "--content-dir", dir.Path().string()});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    std::vector<std::string> lines = Lines(run.out);
    // Taking the last entry off an empty list is undefined behaviour, so a run that printed
    // nothing has to stop here.
    ASSERT_FALSE(lines.empty());
    lines.pop_back();  // the summary
    // Equal counts make a surplus problem fail as well as a missing one, and keep the index into
    // c.lines in range below.
    ASSERT_EQ(lines.size(), c.lines.size()) << run.out;
    // A line ending in "(" or "at " goes on with a system path or message: compared up to there.
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& want = c.lines[i];
      // Only the length of the expected text is compared. A printed line shorter than that gives a
      // shorter piece and does not match.
      if (want.back() == '(' || want.ends_with("at ")) EXPECT_EQ(lines[i].substr(0, want.size()), want);
      else EXPECT_EQ(lines[i], want);
    }
  }
}

TEST(CheckContent, EveryRunnerLevelIsBuiltAndItsRunwayAndRowsChecked) {
  // The shipped content, with level 0 given a seed whose runway comes back over its start, and
  // level 1 a row of three crates across the road.
  TempDir dir;
  // The target folder exists already, so the contents of the shipped folder land directly in it,
  // and the edits touch only the copy.
  std::filesystem::copy(HERD_CONTENT_DIR, dir.Path(), std::filesystem::copy_options::recursive);
  const std::filesystem::path scenePath = dir.Path() / "scenes/runner.json";
  json scene = json::parse(std::ifstream(scenePath));
  // A reference into scene, so the changes made through it are in the document when it is written
  // back.
  json& levels = scene["objects"][8]["components"][0]["fields"]["levelList"];
  // Indexing a mutable JSON value creates missing entries as null instead of failing. This catches
  // a scene where the controller no longer sits at object 8.
  ASSERT_TRUE(levels.is_array());
  levels[0]["map"] = {{"length", 32}, {"seed", 48514}};
  // The index is shared by all three crates, which puts them in one row, at the segment 5 named in
  // the expected line.
  json crate = {{"obj", "templates/runner/crate.json"}, {"setting", {{"simple", {{"index", 5}}}}}};
  // The level's own obstacles are dropped, so the three crates are the only ones in it. Its map is
  // left alone.
  levels[1]["obstacleSetting"] = json::array();
  for (const char* lane : {"Left", "Center", "Right"}) {
    crate["setting"]["simple"]["postion"] = lane;
    // The list takes a copy, so changing the lane for the next crate leaves this one as it is.
    levels[1]["obstacleSetting"].push_back(crate);
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // program reads it.
  std::ofstream(scenePath) << scene.dump(2);
  const HerdRun run = RunHerd({"check-content", "--content-dir", dir.Path().string()});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // At least one line for level 0, the blocked row of level 1 and the summary. The indexes below
  // rely on this.
  ASSERT_GE(lines.size(), 3u) << run.out;
  const std::string at = "scenes/runner.json: $.objects[8].components[0].fields.levelList";
  EXPECT_EQ(lines[0], at + "[0]: level 0 (runway length 32, seed 48514): segment 2 runs over the start piece; "
                           "expected a runway that never runs over itself");
  // Levels are reported in order and the summary comes last, so the line before it belongs to
  // level 1.
  const std::string& row = lines[lines.size() - 2];
  EXPECT_EQ(row.rfind(at + "[1]: level 1 (runway length 17, seed 8919): all three lanes are blocked at ", 0), 0u) << row;
  EXPECT_TRUE(row.ends_with("(segment 5); expected a free lane past every row of obstacles")) << row;
  // Everything before the row must be about level 0, however many lines that is. With five lines,
  // 0 to 2 are checked here, 3 is the row and 4 the summary.
  for (size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(at + "[0]: level 0 ", 0), 0u) << lines[i];
}

// What a shipped scene cannot play is refused by the game's own load, which check-content runs:
// one line naming the file and the place. The edits are the bad-content corpus's kinds that
// were once accepted.
TEST(CheckContent, WhatTheShippedScenesCannotPlayIsRefused) {
  // The edit works on the parsed file, and line is the complete problem expected from it. The file
  // is a path inside the content folder.
  struct Case {
    const char* what;
    const char* file;
    std::function<void(json&)> edit;
    std::string line;
  };
  // Ends before the index, so that each case adds its own object number.
  const std::string puzzle = "scenes/puzzle.json: $.objects";
  const std::string nullEntry = ", got null (a list of references holds no empty entry)";
  // Starts with the index of the camera's object and stops where the reason begins, so that it
  // serves both the inactive and the untagged camera.
  const std::string noMain = "[0].components[0]: no active camera tagged \"MainCamera\" in the scene ('Main Camera' is ";
  // Many expected numbers come from the shipped lists. The null animal is entry 8 because eight
  // templates stand before it, and level index 50 is the first past a list running from 0 to 49.
  // Numbers in the messages are shortened to six digits: 1099511627776 appears as 1.09951e+12.
  const Case cases[] = {
      {"a null animal template", "scenes/puzzle.json",
       [](json& s) { s["objects"][7]["components"][0]["fields"]["animals"].push_back(nullptr); },
       puzzle + "[7].components[0].fields.animals[8]: expected a template path string" + nullEntry},
      {"a null object to frame", "scenes/puzzle.json",
       [](json& s) { s["objects"][1]["components"][1]["fields"]["alsoShow"].push_back(nullptr); },
       puzzle + "[1].components[1].fields.alsoShow[1]: expected an object path string" + nullEntry},
      {"a null effect", "scenes/puzzle.json",
       [](json& s) { s["objects"][9]["components"][0]["fields"]["effect"].insert(
                         s["objects"][9]["components"][0]["fields"]["effect"].begin(), nullptr); },
       puzzle + "[9].components[0].fields.effect[0]: expected a template path string" + nullEntry},
      {"a null animator of an animal", "templates/animals/cow.json",
       [](json& t) { t["components"][0]["fields"]["anis"].push_back(nullptr); },
       "templates/animals/cow.json: $.components[0].fields.anis[1]: expected an object path string" + nullEntry},
      {"a pop past the effect list", "scenes/puzzle.json",
       [](json& s) { s["objects"][9]["components"][1]["fields"]["effectIndex"] = 1; },
       puzzle + "[9].components[1].fields.effectIndex: expected an index into the 1 effects of the "
                "UIEffectController on 'Effects' (0 to 0), got 1"},
      {"no effect to pop", "scenes/puzzle.json",
       [](json& s) { s["objects"][9]["components"][0]["fields"]["effect"] = json::array(); },
       puzzle + "[9].components[1].fields.effectIndex: expected an effect of the UIEffectController on 'Effects', "
                "which has none"},
      {"the level controller removed", "scenes/puzzle.json",
       [](json& s) { s["objects"][4]["components"] = json::array(); },
       puzzle + "[7].components[0]: expected an active LevelControllerPuzzle in the scene to build the levels; "
                "there is none"},
      {"the level controller switched off", "scenes/puzzle.json", [](json& s) { s["objects"][4]["active"] = false; },
       puzzle + "[7].components[0]: expected an active LevelControllerPuzzle in the scene to build the levels; "
                "there is none"},
      {"the runner's level controller removed", "scenes/runner.json",
       [](json& s) { s["objects"][8]["components"] = json::array(); },
       "scenes/runner.json: $.objects[7].components[0]: expected an active LevelController in the scene to build the "
       "level; there is none"},
      {"the only camera switched off", "scenes/puzzle.json", [](json& s) { s["objects"][0]["active"] = false; },
       puzzle + noMain + "inactive): nothing would be drawn; expected one main camera"},
      {"the only camera untagged", "scenes/puzzle.json", [](json& s) { s["objects"][0].erase("tag"); },
       puzzle + noMain + "not tagged so): nothing would be drawn; expected one main camera"},
      {"a second main camera", "scenes/puzzle.json",
       [](json& s) {
         // A copy, so renaming it leaves the first camera as it was. The tag is copied along,
         // which makes both of them main cameras; the new one lands at index 13, behind the
         // objects 0 to 12.
         json second = s["objects"][0];
         second["name"] = "Second Camera";
         s["objects"].push_back(second);
       },
       puzzle + "[13].components[0]: a second main camera: 'Main Camera' is already the active camera tagged "
                "\"MainCamera\"; expected one"},
      {"two cameras on one object", "scenes/puzzle.json",
       [](json& s) { s["objects"][0]["components"].push_back(s["objects"][0]["components"][0]); },
       puzzle + "[0].components[1]: a second Camera on 'Main Camera'; expected one camera per object"},
      {"a level index past the puzzle's list", "scenes/puzzle.json",
       [](json& s) { s["objects"][4]["components"][0]["fields"]["levelIndex"] = 50; },
       puzzle + "[4].components[0].fields.levelIndex: expected an index into the 50 levels of levelList (0 to 49), got 50"},
      {"a level index past the runner's list", "scenes/runner.json",
       [](json& s) { s["objects"][8]["components"][0]["fields"]["levelIndex"] = 12; },
       "scenes/runner.json: $.objects[8].components[0].fields.levelIndex: expected an index into the 12 levels of "
       "levelList (0 to 11), got 12"},
      {"an obstacle past its level's runway", "scenes/runner.json",
       [](json& s) {
         json& level = s["objects"][8]["components"][0]["fields"]["levelList"][0];
         // The length itself is the smallest index out of range: a runway of 14 segments has 0 to
         // 13. Taking it from the map keeps the edit just past the end if the length changes,
         // though the expected text names 14.
         level["obstacleSetting"][0]["setting"]["simple"]["index"] = level["map"]["length"];
       },
       "scenes/runner.json: $.objects[8].components[0].fields.levelList[0].obstacleSetting[0].setting.simple.index: "
       "expected an index into the 14 segments of the level's runway (0 to 13), got 14"},
      {"an object placed a light-second away", "templates/runner/straight_alt.json",
       [](json& t) { t["children"][2]["transform"]["position"][0] = 1099511627776; },
       "templates/runner/straight_alt.json: $.children[2].transform.position[0]: expected a number from -100000 to "
       "100000, got 1.09951e+12"},
      {"a rotation of many turns", "templates/runner/hay.json",
       [](json& t) { t["components"][0]["fields"]["rotation"][0] = 1e11; },
       "templates/runner/hay.json: $.components[0].fields.rotation[0]: expected a number from -3600 to 3600, got 1e+11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Every case gets its own full copy, since an edit to a template or scene would otherwise
    // still be there for the next one.
    std::filesystem::copy(HERD_CONTENT_DIR, dir.Path(), std::filesystem::copy_options::recursive);
    const std::filesystem::path path = dir.Path() / c.file;
    json doc = json::parse(std::ifstream(path));
    c.edit(doc);
    std::ofstream(path) << doc.dump(2);
    // This check runs inside the test process, so there is no exit code or summary line to deal
    // with.
    const ContentReport report = CheckContentFolder(dir.Path());
    // Other problems may stand beside the expected one, because one edit can upset several files;
    // the line itself must match in full.
    EXPECT_THAT(report.problems, ::testing::Contains(c.line));
  }
}

TEST(CheckContent, ABadCommandLineIsRefused) {
  const HerdRun run = RunHerd({"check-content", "--content-dri", "x"});
  // Code 2 marks a command line that was refused, as opposed to 1 for content with problems.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "herd check-content: unknown option '--content-dri' (see herd check-content --help)\n");
}

}  // namespace
}  // namespace herd::test
