/*
 * Tests the path from JSON files to live game objects: scenes, templates and settings assets are
 * written to a temporary content folder, loaded through the app or the Content functions, and
 * compared with the objects that result. Holder is the probe component whose fields cover the
 * kinds of value the loader reads, and the fixture supplies one good scene plus a slot for a bad
 * one. The tests pin down the exact error text with its file and JSON path, that a refused load
 * leaves the running scene alone, and that loaded descriptions are reused without sharing state
 * between copies.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/Registry.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Ref;

// Serves both as a nested value inside Holder's tunings and as a settings asset of its own. The
// strings in Describe are the JSON keys, and a key absent from the JSON leaves the default below
// in place.
struct Tuning {
  float speed = 1;
  std::vector<int> steps;
  static void Describe(engine::FieldList<Tuning>& f) {
    f.Field("speed", &Tuning::speed);
    f.Field("steps", &Tuning::steps);
  }
};

enum class Mood { Calm, Angry };

// The strings in Describe are the keys accepted under "fields"; any other key is refused by name,
// as the 'colour' case shows. A new member that JSON should set needs an entry there as well.
class Holder : public Component {
 public:
  int count = 0;
  float ratio = 0;
  bool flag = false;
  std::string label;
  glm::vec3 offset{0};
  Mood mood = Mood::Calm;
  std::vector<Tuning> tunings;
  Ref<GameObject> target;
  // Written in JSON as an object path, like target, but resolves to the Holder on that object and
  // not to the object itself.
  Ref<Holder> peer;
  engine::TemplateRef spawn;
  engine::AssetRef<Tuning> settings;
  engine::LayerMask mask;
  // Unlike a single reference, which may be null, the entries of this list must each name an
  // asset.
  std::vector<engine::AssetRef<Tuning>> presets;
  // Left out of Describe on purpose of the tests: it counts OnCreate calls, so a value other than
  // 1 shows that creation was skipped or repeated.
  int createdCount = 0;

  static void Describe(engine::FieldList<Holder>& f) {
    f.Field("count", &Holder::count);
    f.Field("ratio", &Holder::ratio);
    f.Field("flag", &Holder::flag);
    f.Field("label", &Holder::label);
    f.Field("offset", &Holder::offset);
    f.Field("mood", &Holder::mood);
    f.Field("tunings", &Holder::tunings);
    f.Field("target", &Holder::target);
    f.Field("peer", &Holder::peer);
    f.Field("spawn", &Holder::spawn);
    f.Field("settings", &Holder::settings);
    f.Field("mask", &Holder::mask);
    f.Field("presets", &Holder::presets);
  }

 protected:
  void OnCreate() override { ++createdCount; }
};

// Makes the string "Holder" usable as a component "type" in the JSON below; an unregistered name
// is refused as an unknown component type.
HERD_REGISTER_COMPONENT(Holder);

}  // namespace

// A specialization of an engine template has to be declared in a namespace that encloses engine,
// so the unnamed namespace is closed before it and opened again after. The order of the pairs is
// the order in which the error for a bad mood lists them: "Calm, Angry".
template <>
struct engine::EnumNames<Mood> {
  static const std::vector<std::pair<std::string_view, Mood>>& Names() {
    static const std::vector<std::pair<std::string_view, Mood>> names = {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}};
    return names;
  }
};

namespace {

class ContentTest : public herd::test::AppTest {
 protected:
  // The files exist before StartApp runs. The build list makes good.json index 0 and bad.json
  // index 1, but bad.json is not written here, so a test must write it before loading index 1. The
  // good scene yields three Holders: on Floor, on Keeper and on Placed, whose Holder comes from
  // the pup template.
  void SetUp() override {
    AppTest::SetUp();
    content.Write("build.json", R"({"scenes": ["good.json", "bad.json"]})");
    content.Write("templates/pup.json", R"({"name": "Pup", "layer": "Animal",
      "components": [{"type": "Holder", "fields": {"count": 7, "target": "Head"}}],
      "children": [{"name": "Head", "transform": {"position": [0, 1, 0]}}]})");
    content.Write("settings/fast.json", R"({"type": "Tuning", "fields": {"speed": 3.5, "steps": [1, 2]}})");
    content.Write("good.json", R"({"name": "Good", "variables": {"GameType": false, "Score": 3},
      "objects": [
        {"name": "Arena", "children": [{"name": "Floor", "components": [{"type": "Holder"}]}]},
        {"name": "Keeper", "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2},
         "components": [{"type": "Holder", "fields": {
            "count": 4, "ratio": 0.5, "flag": true, "label": "x", "offset": [1, 2, 3], "mood": "Angry",
            "tunings": [{"speed": 2, "steps": [3]}], "target": "Arena/Floor", "peer": "Arena/Floor",
            "spawn": "templates/pup.json", "settings": "settings/fast.json"}}]},
        {"template": "templates/pup.json", "name": "Placed", "transform": {"position": [5, 0, 0]}}
      ]})");
    StartApp();
  }

  // Loads the good scene first, so there is something to preserve, then expects the bad one to
  // throw with exactly this message. It overwrites bad.json on each call and can therefore be
  // called in a loop.
  void ExpectBadScene(const std::string& sceneText, const std::string& expectedError) {
    content.Write("bad.json", sceneText);
    app->LoadSceneNow(0);
    // Holds the root objects' identities, so the later comparison fails even if the scene were
    // rebuilt with equal content.
    const auto before = app->ActiveScene().Roots();
    try {
      app->LoadSceneNow(1);
      ADD_FAILURE() << "loaded a bad scene";
    } catch (const engine::ContentError& e) {
      EXPECT_EQ(std::string(e.what()), expectedError);
    }
    // Nothing half-built: the earlier scene is still the active one, untouched.
    EXPECT_EQ(app->ActiveScene().Name(), "Good");
    EXPECT_EQ(app->ActiveScene().Roots(), before);
    // Counts components across the app, not just the active scene's roots, so a Holder left over
    // from a half-built scene would push the total above 3.
    size_t live = 0;
    app->ForEachComponent([&](Component&) { ++live; });
    EXPECT_EQ(live, 3u);  // the good scene's Holders only
  }
};

TEST_F(ContentTest, SceneFieldsReferencesTemplatesAndAssetsAreRead) {
  app->LoadSceneNow(0);
  Holder* h = GameObject::Find("Keeper")->GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->count, 4);
  EXPECT_FLOAT_EQ(h->ratio, 0.5f);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->mood, Mood::Angry);
  ASSERT_EQ(h->tunings.size(), 1u);
  EXPECT_EQ(h->tunings[0].steps, std::vector<int>{3});
  // The path starts at a scene root and steps down by child name, the same syntax the JSON uses.
  EXPECT_EQ(h->target.Get(), app->ActiveScene().Find("Arena/Floor"));
  EXPECT_EQ(h->peer.Get(), app->ActiveScene().Find("Arena/Floor")->GetComponent<Holder>());
  ASSERT_TRUE(h->settings);
  EXPECT_FLOAT_EQ(h->settings->speed, 3.5f);
  // The reference reports the name inside the template file, "Pup", and not the path it was loaded
  // from.
  EXPECT_EQ(h->spawn.Name(), "Pup");
  EXPECT_EQ(h->createdCount, 1);
  EXPECT_EQ(h->transform().LocalScale(), glm::vec3(2));
  EXPECT_TRUE(app->ActiveScene().Variables().IsTrue("GameType") == false);
  EXPECT_EQ(app->ActiveScene().Variables().GetAs<int>("Score"), 3);

  GameObject* placed = GameObject::Find("Placed");
  ASSERT_NE(placed, nullptr);
  // The layer comes from the template's "Animal", since the entry that places it gives none. The
  // name and position, which the entry does give, win over the template's.
  EXPECT_EQ(placed->Layer(), 6);
  EXPECT_EQ(placed->transform().Position(), glm::vec3(5, 0, 0));
  // A template's references name objects of the template itself.
  EXPECT_EQ(placed->GetComponent<Holder>()->target.Get(), &placed->transform().Find("Head")->gameObject());
}

// A reload builds from what the first load kept: the scene, its templates and its assets are
// parsed once; only a scene whose text changed is parsed again.
TEST_F(ContentTest, AReloadParsesNoJsonUnlessTheSceneChanged) {
  app->LoadSceneNow(0);
  // Taken after the first load, so the baseline already includes the scene, the template and the
  // settings asset.
  const size_t first = engine::Content::JsonParses();
  for (int i = 0; i < 3; ++i) app->LoadSceneNow(0);
  EXPECT_EQ(engine::Content::JsonParses(), first);
  EXPECT_EQ(GameObject::Find("Keeper")->GetComponent<Holder>()->count, 4);

  content.Write("good.json", R"({"name": "Good", "objects": [{"name": "Keeper",
      "components": [{"type": "Holder", "fields": {"count": 9}}]}]})");
  app->LoadSceneNow(0);
  // The rewritten scene names no template or asset, so exactly one more parse is expected: its
  // own.
  EXPECT_EQ(engine::Content::JsonParses(), first + 1);
  EXPECT_EQ(GameObject::Find("Keeper")->GetComponent<Holder>()->count, 9);
}

TEST_F(ContentTest, ALoadListsEachComponentWithTheEntryThatMadeIt) {
  // Calls the loader directly to reach its component list, which LoadSceneNow does not hand back.
  // The test then clears away the resulting objects itself with DestroyAll.
  engine::LoadedScene loaded = engine::Content::LoadScene(*app, "good.json", -1, {.listComponents = true});
  // Build order: an object's components before its children's, a placed template's own before
  // the ones its entry adds.
  struct Expected {
    // For a component that a template brings, file and where point into the template, not at the
    // scene entry that placed it; object is still the placed name. That is why the last row pairs
    // templates/pup.json with "Placed".
    const char* file;
    const char* where;
    const char* object;
  };
  const Expected expected[] = {
      {"good.json", "$.objects[0].children[0].components[0]", "Floor"},
      {"good.json", "$.objects[1].components[0]", "Keeper"},
      {"templates/pup.json", "$.components[0]", "Placed"},
  };
  // Has to be an ASSERT: the loop indexes both lists by the same i and would read past a shorter
  // one.
  ASSERT_EQ(loaded.components.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const engine::ComponentEntry& entry = loaded.components[i];
    EXPECT_EQ(entry.file, expected[i].file);
    EXPECT_EQ(entry.where, expected[i].where);
    EXPECT_EQ(entry.component->gameObject().Name(), expected[i].object);
    EXPECT_EQ(entry.json["type"], "Holder");
  }
  // The entry carries the JSON as written, fields included, and not just the component's type.
  EXPECT_EQ(loaded.components[1].json["fields"]["count"], 4);
  loaded.scene->DestroyAll();

  // Unasked, a load lists nothing: the game's loads copy no entries.
  engine::LoadedScene plain = engine::Content::LoadScene(*app, "good.json", -1);
  EXPECT_TRUE(plain.components.empty());
  plain.scene->DestroyAll();
}

TEST_F(ContentTest, InstancesAreFreshCopiesOfTheDescription) {
  app->LoadSceneNow(0);
  Holder* h = GameObject::Find("Keeper")->GetComponent<Holder>();
  GameObject& first = h->spawn.Instantiate();
  // Changing the first copy before making the second shows that the copies share nothing: the
  // second must still get the template's count of 7.
  first.GetComponent<Holder>()->count = 99;
  first.transform().Position({9, 9, 9});
  GameObject& second = h->spawn.Instantiate(&h->transform());
  EXPECT_EQ(second.GetComponent<Holder>()->count, 7);
  // The template gives no position, so the copy sits at its parent's origin, with a local position
  // of 0.
  EXPECT_EQ(second.transform().LocalPosition(), glm::vec3(0));
  EXPECT_EQ(second.transform().Parent(), &h->transform());
  EXPECT_EQ(second.GetComponent<Holder>()->createdCount, 1);
  // The reference must lead to this copy's own Head, not to the first copy's, although both came
  // from one description.
  EXPECT_EQ(second.GetComponent<Holder>()->target.Get(), &second.transform().Find("Head")->gameObject());
}

TEST_F(ContentTest, AParentTakesACopyInLocalOrInWorldPlacement) {
  content.Write("templates/post.json", R"({"name": "Post",
    "transform": {"position": [1, 0, 2], "rotation": [0, 90, 0], "scale": 2},
    "components": [{"type": "Holder"}]})");
  app->LoadSceneNow(0);
  GameObject& keeper = *GameObject::Find("Keeper");  // at (1, 2, 3), turned 90 in y, scale 2
  // In the Local case the template's (1, 0, 2) is doubled to (2, 0, 4), turned by 90 degrees to
  // (4, 0, -2) and added to Keeper's (1, 2, 3), giving (5, 2, 1). The yaws add up to 180 and the
  // scales multiply to 4. In the World case the template's values stand as they are, although the
  // copy is still Keeper's child.
  struct Case { engine::Placement placement; glm::vec3 world; float worldYaw; glm::vec3 worldScale; };
  // Local: the template's values are relative to Keeper (+Z turns to +X, distances double).
  const Case cases[] = {{engine::Placement::Local, {1 + 4, 2, 3 - 2}, 180, glm::vec3(4)},
                        {engine::Placement::World, {1, 0, 2}, 90, glm::vec3(2)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.placement));
    GameObject& copy = engine::Content::Instantiate("templates/post.json", &keeper.transform(), c.placement);
    EXPECT_EQ(copy.transform().Parent(), &keeper.transform());
    // Compared with a tolerance, because composing a 90 degree rotation in floats is not exact.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(copy.transform().Position(), c.world, 1e-4f)));
    EXPECT_NEAR(copy.transform().EulerAngles().y, c.worldYaw, 1e-2);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(copy.transform().LossyScale(), c.worldScale, 1e-4f)));
    EXPECT_EQ(copy.GetComponent<Holder>()->createdCount, 1);
  }
}

TEST_F(ContentTest, LookupsSkipWhatIsInactiveOrGoingAway) {
  app->LoadSceneNow(0);
  GameObject& root = GameObject::Create("root");
  // Creation order matters: siblings are expected back in the order they were made, with a child's
  // matches placed where its parent stands. The tree has five lanes: a, c inside box, hidden, one
  // inside hidden, and d.
  auto make = [](const char* name, GameObject& parent) -> GameObject& {
    return GameObject::Create(name, &parent.transform());
  };
  GameObject& a = make("lane", root);
  GameObject& b = make("box", root);
  GameObject& c = make("lane", b);
  GameObject& hidden = make("lane", root);
  hidden.SetActive(false);
  GameObject& d = make("lane", root);
  make("lane", hidden);  // inside an inactive subtree
  EXPECT_EQ(root.FindDescendants("lane"), (std::vector<GameObject*>{&a, &c, &d}));
  // Passing true brings back the hidden lane and the one inside it, so 3 becomes 5.
  EXPECT_EQ(root.FindDescendants("lane", true).size(), 5u);
  EXPECT_TRUE(a.FindDescendants("lane").empty());  // the object itself is not its descendant

  // A container destroyed this frame is never found again, though it lives until the frame ends.
  engine::Destroy(b);
  EXPECT_TRUE(b.Alive());
  EXPECT_TRUE(b.DestroyPending());
  // Path lookup must skip the dying box both as the result and as a step on the way to its lane.
  EXPECT_EQ(root.transform().Find("box"), nullptr);
  EXPECT_EQ(root.transform().Find("box/lane"), nullptr);
  EXPECT_EQ(GameObject::Find("box"), nullptr);
  // c drops out although only its parent b was destroyed: pending destruction hides the whole
  // subtree.
  EXPECT_EQ(root.FindDescendants("lane"), (std::vector<GameObject*>{&a, &d}));
  // Two children called "box" exist until the frame ends, and the lookup has to pick the new one.
  GameObject& fresh = make("box", root);
  EXPECT_EQ(root.transform().Find("box"), &fresh.transform());
  // Ends the frame, so the deferred destruction goes through. b and c must not be touched from
  // here on.
  Step();
  EXPECT_EQ(root.transform().Find("box"), &fresh.transform());
}

TEST_F(ContentTest, AReloadBuildsAfreshAndAnEditedSceneIsReadAgain) {
  app->LoadSceneNow(0);
  // Alters the live object only; if this reached the kept description, the reload below would show
  // 99.
  GameObject::Find("Keeper")->GetComponent<Holder>()->count = 99;
  // The scene kept from the first load: fresh objects, fields as the file gives them.
  app->LoadSceneNow(0);
  Holder* again = GameObject::Find("Keeper")->GetComponent<Holder>();
  EXPECT_EQ(again->count, 4);
  EXPECT_EQ(again->createdCount, 1);
  content.Write("good.json", R"({"name": "Good", "objects": [{"name": "Keeper", "components": [
      {"type": "Holder", "fields": {"count": 5}}]}]})");
  app->LoadSceneNow(0);
  EXPECT_EQ(GameObject::Find("Keeper")->GetComponent<Holder>()->count, 5);
  // The new text replaces the scene as a whole, so objects it no longer lists are gone.
  EXPECT_EQ(GameObject::Find("Arena"), nullptr);
  // A file broken since is refused as on a first load; the scene in play stays.
  content.Write("good.json", R"({"objects": [)");
  // The kept copy of the earlier text must not hide the broken file. The count of 5 afterwards
  // comes from the last good load.
  EXPECT_THROW(app->LoadSceneNow(0), engine::ContentError);
  EXPECT_EQ(GameObject::Find("Keeper")->GetComponent<Holder>()->count, 5);
}

TEST_F(ContentTest, BadScenesStopWithOneLineNamingFileAndPlace) {
  // An error reads as file, JSON path, then message. When the cause lies in another file, that
  // file's own error of the same form is appended after the outer one.
  struct Case {
    const char* text;
    const char* error;
  };
  // Several numbers are picked to look valid if narrowed carelessly: 4294967296 is 2^32 and would
  // wrap to 0, and 4294967297 would wrap to 1, which is Angry. 1e39 fits a double but exceeds a
  // float's 3.4e38, so the field check refuses it, while 1e400 overflows a double and already
  // fails in the JSON parser. CONTENT stands for the temporary folder and is filled in by the loop
  // below.
  const Case cases[] = {
      {R"({"objects": [ {"name": "x", }]})",
       "bad.json: $: not valid JSON (parse error at line 1, column 29: syntax error while parsing object key - unexpected '}'; expected string literal)"},
      {R"({"objects": [{"name": "a"}, {"name": "b", "components": [{"type": "Nope"}]}]})",
       "bad.json: $.objects[1].components[0].type: unknown component type 'Nope'"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"count": "four"}}]}]})",
       "bad.json: $.objects[0].components[0].fields.count: expected an integer, got \"four\""},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"spawn": "templates/none.json"}}]}]})",
       "bad.json: $.objects[0].components[0].fields.spawn: missing or broken template 'templates/none.json': "
       "templates/none.json: $: cannot open file (expected a JSON file at CONTENT/templates/none.json)"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"target": "No/Where"}}]}]})",
       "bad.json: $.objects[0].components[0].fields.target: no object at path 'No/Where' in this file"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"mood": "Sleepy"}}]}]})",
       "bad.json: $.objects[0].components[0].fields.mood: expected one of Calm, Angry, got \"Sleepy\""},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"colour": 1}}]}]})",
       "bad.json: $.objects[0].components[0].fields.colour: unknown field 'colour' of Holder"},
      {R"({"objects": [{"template": "templates/none.json"}]})",
       "bad.json: $.objects[0].template: cannot use template 'templates/none.json': templates/none.json: $: "
       "cannot open file (expected a JSON file at CONTENT/templates/none.json)"},
      // Numbers that do not fit where they go.
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"ratio": 1e400}}]}]})",
       "bad.json: $: not valid JSON (number overflow parsing '1e400')"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"ratio": 1e39}}]}]})",
       "bad.json: $.objects[0].components[0].fields.ratio: expected a number from -3.4e38 to 3.4e38, got 1e+39"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"offset": [0, -1e39, 0]}}]}]})",
       "bad.json: $.objects[0].components[0].fields.offset[1]: expected a number from -3.4e38 to 3.4e38, got -1e+39"},
      {R"({"objects": [{"transform": {"scale": 1e39}}]})",
       "bad.json: $.objects[0].transform.scale: expected a number from -3.4e38 to 3.4e38, got 1e+39"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"count": 4294967296}}]}]})",
       "bad.json: $.objects[0].components[0].fields.count: expected an integer from -2147483648 to 2147483647, got 4294967296"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"mood": 4294967297}}]}]})",
       "bad.json: $.objects[0].components[0].fields.mood: expected an integer from -2147483648 to 2147483647, got 4294967297"},
      // A single reference may be null (none); an entry of a list of them may not.
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"presets": ["settings/fast.json", null]}}]}]})",
       "bad.json: $.objects[0].components[0].fields.presets[1]: expected an asset path string, got null (a list of "
       "references holds no empty entry)"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"target": null, "peer": 3}}]}]})",
       "bad.json: $.objects[0].components[0].fields.peer: expected an object path string or null, got 3"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"mask": 1099511627776}}]}]})",
       "bad.json: $.objects[0].components[0].fields.mask: expected an integer from 0 to 4294967295, got 1099511627776"},
      {R"({"objects": [{"transform": {"position": [0, 100001, 0]}}]})",
       "bad.json: $.objects[0].transform.position[1]: expected a number from -100000 to 100000, got 100001"},
      {R"({"objects": [{"transform": {"rotation": [-3600.5, 0, 0]}}]})",
       "bad.json: $.objects[0].transform.rotation[0]: expected a number from -3600 to 3600, got -3600.5"},
      {R"({"objects": [{"transform": {"scale": 10001}}]})",
       "bad.json: $.objects[0].transform.scale: expected a number from -10000 to 10000, got 10001"},
      {R"({"objects": [{"transform": {"scale": [1, 1, -1e5]}}]})",
       "bad.json: $.objects[0].transform.scale[2]: expected a number from -10000 to 10000, got -100000"},
      {R"({"objects": [{"layer": 4294967296}]})", "bad.json: $.objects[0].layer: expected a layer from 0 to 31, got 4294967296"},
      {R"({"objects": [{"layer": -1}]})", "bad.json: $.objects[0].layer: expected a layer from 0 to 31, got -1"},
      // Paths that leave the content folder, or name something that is not a file.
      {R"({"objects": [{"template": "../outside.json"}]})",
       "bad.json: $.objects[0].template: cannot use template '../outside.json': ../outside.json: $: "
       "a content path must lie inside the content folder (relative, not leaving it with '..')"},
      {R"({"objects": [{"template": "templates/../../outside.json"}]})",
       "bad.json: $.objects[0].template: cannot use template 'templates/../../outside.json': templates/../../outside.json: $: "
       "a content path must lie inside the content folder (relative, not leaving it with '..')"},
      {R"({"objects": [{"template": "/dev/zero"}]})",
       "bad.json: $.objects[0].template: cannot use template '/dev/zero': /dev/zero: $: "
       "a content path must lie inside the content folder (relative, not leaving it with '..')"},
      {R"({"objects": [{"template": "templates"}]})",
       "bad.json: $.objects[0].template: cannot use template 'templates': templates: $: "
       "not a regular file (expected a JSON file at CONTENT/templates)"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"settings": "../fast.json"}}]}]})",
       "bad.json: $.objects[0].components[0].fields.settings: cannot load asset: ../fast.json: $: "
       "a content path must lie inside the content folder (relative, not leaving it with '..')"},
      // Settings assets: only "type" (the reading type's name) and "fields" beside each other.
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"settings": "settings/extra.json"}}]}]})",
       "bad.json: $.objects[0].components[0].fields.settings: cannot load asset: settings/extra.json: $.speed: "
       "unknown asset key 'speed' (expected type or fields)"},
      {R"({"objects": [{"components": [{"type": "Holder", "fields": {"settings": "settings/other.json"}}]}]})",
       "bad.json: $.objects[0].components[0].fields.settings: cannot load asset: settings/other.json: $.type: "
       "this asset is a 'AnimalSetting', expected a 'Tuning'"},
  };
  // Both assets are well-formed JSON and differ only in what the last two cases check: a stray key
  // beside "fields", and a "type" other than the one the field reads.
  content.Write("settings/extra.json", R"({"type": "Tuning", "fields": {"speed": 2}, "speed": 3})");
  content.Write("settings/other.json", R"({"type": "AnimalSetting", "fields": {"speed": 2}})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string expected = c.error;
    // Replaces one occurrence, which suffices because no message in the table has two; 7 is the
    // length of "CONTENT". The search is case-sensitive, so "content path" in other messages is
    // left alone.
    if (auto at = expected.find("CONTENT"); at != std::string::npos)
      expected.replace(at, 7, content.Path().string());
    ExpectBadScene(c.text, expected);
  }
}

TEST_F(ContentTest, ABrokenTemplateIsRefusedWhereItIsNamed) {
  content.Write("templates/broken.json", R"({"name": "B", "components": [{"type": "Holder", "fields": {"ratio": true}}]})");
  // Nothing instantiates the template here: naming it in a field is enough for the load to check
  // it, so the fault surfaces now and not at the first spawn.
  ExpectBadScene(R"({"objects": [{"components": [{"type": "Holder", "fields": {"spawn": "templates/broken.json"}}]}]})",
                 "bad.json: $.objects[0].components[0].fields.spawn: missing or broken template 'templates/broken.json': "
                 "templates/broken.json: $.components[0].fields.ratio: expected a number, got true");
}

TEST_F(ContentTest, ObjectsNestedPastTheLimitAreRefusedWithoutRunningOutOfStack) {
  // Deep enough to overflow a recursive builder many times over.
  const int levels = 20000;
  // The text stays balanced, valid JSON, one opening and one closing piece per level, so the
  // refusal comes from the depth limit and not from a syntax error.
  std::string text = R"({"objects": [)";
  for (int i = 0; i < levels; ++i) text += R"({"children": [)";
  for (int i = 0; i < levels; ++i) text += "]}";
  text += "]}";
  std::string where = "$.objects[0]";
  // The expected place is the first object past the limit: objects[0] followed by 64 steps into
  // children. The 64 in the message is written out, so a change to kMaxObjectDepth needs a change
  // there too.
  for (int i = 0; i < engine::Content::kMaxObjectDepth; ++i) where += ".children[0]";
  ExpectBadScene(text, "bad.json: " + where + ": objects nested deeper than 64 levels");
}

// The other side of the same boundary: exactly kMaxObjectDepth objects inside one another, the
// outermost included, must load. One more is what the previous test sees refused.
TEST_F(ContentTest, ObjectsNestedToTheLimitLoad) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < engine::Content::kMaxObjectDepth; ++i) text += R"({"name": "n", "children": [)";
  for (int i = 0; i < engine::Content::kMaxObjectDepth; ++i) text += "]}";
  text += "]}";
  content.Write("bad.json", text);
  EXPECT_NO_THROW(app->LoadSceneNow(1));
}

TEST_F(ContentTest, UnknownKeysOfTheBuildListAreRefused) {
  // Written after StartApp, so this also relies on the build list being read again at the load.
  // The valid "scenes" key does not excuse the unknown "scene" beside it.
  content.Write("build.json", R"({"scenes": ["good.json"], "scene": ["bad.json"]})");
  try {
    app->LoadSceneNow(0);
    ADD_FAILURE() << "read a build list with an unknown key";
  } catch (const engine::ContentError& e) {
    // Unlike the scene errors, which give a path relative to the content folder, this one starts
    // with the full path of build.json.
    EXPECT_EQ(std::string(e.what()), (content.Path() / "build.json").string() + ": $.scene: unknown key 'scene' (expected scenes)");
  }
}

TEST_F(ContentTest, MissingBuildIndexIsAContentError) {
  // The build list has two entries, so index 5 lies past its end.
  EXPECT_THROW(app->LoadSceneNow(5), engine::ContentError);
}

}  // namespace

// The scene's use of the template is fine in itself; the error's inner part points at the child
// entry, where the template comes up again while it is still being read. Without that check the
// expansion would have no end.
TEST_F(ContentTest, ATemplateThatContainsItselfIsRefusedWhereItIsNamed) {
  content.Write("templates/loop.json", R"({"name": "L", "children": [{"template": "templates/loop.json"}]})");
  ExpectBadScene(R"({"objects": [{"template": "templates/loop.json"}]})",
                 "bad.json: $.objects[0].template: cannot use template 'templates/loop.json': "
                 "templates/loop.json: $.children[0].template: template 'templates/loop.json' contains itself");
}

TEST_F(ContentTest, ATemplateMayNameByAFieldATemplateThatContainsIt) {
  // A nest holds an egg; the egg can hatch another nest: no copy contains itself.
  content.Write("templates/nest.json", R"({"name": "Nest", "children": [{"template": "templates/egg.json"}]})");
  // The way back to the nest is a field, not a child. A field only names a template to copy later,
  // so following it must not count as containment, or this pair would be refused like the loop
  // above.
  content.Write("templates/egg.json",
                R"({"name": "Egg", "components": [{"type": "Holder", "fields": {"spawn": "templates/nest.json"}}]})");
  // Instantiates without loading a scene first, and the nest's child comes from another template
  // file.
  GameObject& nest = engine::Content::Instantiate("templates/nest.json");
  engine::Transform* egg = nest.transform().Find("Egg");
  ASSERT_NE(egg, nullptr);
  // The reference back to the outer template must be usable, not merely tolerated: it has to
  // report the nest's name.
  EXPECT_EQ(egg->gameObject().GetComponent<Holder>()->spawn.Name(), "Nest");
}
