/*
 * Checks the animal data on disk against what the code expects of it: templates, the animator
 * controller and setting files. The first two cases start the app with the shipped content and
 * inspect what loads. The last writes small setting files of its own and compares the loader's
 * complete error texts. Components are asserted before they are dereferenced, so a broken template
 * is reported by species and does not crash the run.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "animals/AnimalBody.h"
#include "engine/Animator.h"
#include "engine/Content.h"
#include "engine/Errors.h"
#include "engine/Transform.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "support/AppFixture.h"

namespace herd::test {
namespace {

// Each name is also the file name of a template, so a new species needs an entry here to be
// checked.
const std::vector<std::string> kSpecies = {"sheep", "cow", "pig", "chicken", "goat", "duck", "rabbit", "horse"};

class AnimalContentTest : public AppTest {};

TEST_F(AnimalContentTest, EveryShippedAnimalCarriesWhatItsBodyNeeds) {
  StartApp(true);
  app->NewScene("templates");
  // Identical looks collapse into one entry, so the final size equals the number of species only
  // if no two look alike.
  std::set<std::tuple<int, float, float, float>> looks;
  for (const std::string& species : kSpecies) {
    SCOPED_TRACE(species);
    engine::GameObject& animal = engine::Content::Instantiate("templates/animals/" + species + ".json");
    AnimalBody* body = animal.GetComponent<AnimalBody>();
    ASSERT_NE(body, nullptr);
    // Read before any frame runs: a fresh animal starts in Alive without being told to.
    EXPECT_EQ(body->CurrentState(), AnimalType::Alive);
    EXPECT_EQ(body->PrefixName(), "AnimalState");
    ASSERT_TRUE(body->setting);
    ASSERT_NE(animal.GetComponent<engine::NavAgent>(), nullptr);
    // The body must refer to the agent on its own object, not merely to some agent.
    EXPECT_EQ(body->agent.Get(), animal.GetComponent<engine::NavAgent>());
    ASSERT_NE(animal.GetComponent<engine::CapsuleCollider>(), nullptr);
    EXPECT_TRUE(animal.GetComponent<engine::CapsuleCollider>()->IsTrigger());
    ASSERT_NE(animal.GetComponent<engine::PhysicsBody>(), nullptr);
    EXPECT_TRUE(animal.GetComponent<engine::PhysicsBody>()->IsKinematic());
    // The model is the first child, at the size of a fresh animal, with the animator.
    ASSERT_NE(body->Model(), nullptr);
    EXPECT_NEAR(body->Model()->LocalScale().x, 0.4f, 1e-6f);
    auto* animator = body->Model()->gameObject().GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    // Asserted because the next line reads element 0.
    ASSERT_EQ(body->anis.size(), 1u);
    EXPECT_EQ(body->anis[0].Get(), animator);
    EXPECT_TRUE(animator->HasPart(engine::ModelPart::Body));
    EXPECT_TRUE(animator->HasPart(engine::ModelPart::Head));
    // Species differ in shape, colour and size.
    const auto* mesh = body->Model()->Find("Body")->gameObject().GetComponent<engine::MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    // Packs shape and red into one integer: shape 1 with red 0.5 gives 1000 + 50 = 1050. Red from
    // 0 to 1 adds at most 100, so it can't be mistaken for a different shape. Differences in red
    // below a hundredth are lost.
    looks.emplace(static_cast<int>(mesh->shape) * 1000 + static_cast<int>(mesh->color.r * 100),
                  mesh->color.g, mesh->scale.x, mesh->scale.z);
  }
  EXPECT_EQ(looks.size(), kSpecies.size());
}

TEST_F(AnimalContentTest, TheAnimalControllerKnowsEveryTriggerTheStatesFire) {
  StartApp(true);
  auto controller = engine::AnimatorController::Load("animators/animal.json");
  // Filtered by type, because a parameter with the right name but of another type would not serve
  // as a trigger.
  std::set<std::string> triggers;
  for (const auto& p : controller->Parameters())
    if (p.type == engine::AnimatorParameterType::Trigger) triggers.insert(p.name);
  // Names are compared exactly, including the space in "Idle A", so renaming a trigger in the
  // controller has to be matched here.
  for (const char* t : {"Fly", "Walk", "Run", "Peck", "Idle A", "Idle B", "Idle C", "Bounce", "Spin"})
    EXPECT_TRUE(triggers.count(t)) << t;
}

TEST_F(AnimalContentTest, SettingsOutsideTheirLimitsAreRefusedWhereTheyAreWritten) {
  struct Case {
    std::string fields;
    // The whole message is compared, so any change to the loader's wording, path or number format
    // has to be repeated here.
    std::string error;
  };
  // Zero is treated differently by field: radius and hungry accept it, speed, range and
  // angularSpeed do not. The pairs fail for two separate reasons, wrong order in [3, 1] and too
  // large a maximum in [1, 1e9]. Single numbers are printed with six significant digits, so
  // 1099511627776 appears as 1.09951e+12, while pairs are echoed as JSON. A misspelt field is
  // refused rather than ignored.
  const Case cases[] = {
      {R"("radius": 2.5)", "settings/bad.json: $.fields.radius: expected a number from 0 to 2, got 2.5"},
      {R"("hungry": -0.1)", "settings/bad.json: $.fields.hungry: expected a number from 0 to 1, got -0.1"},
      {R"("dazeTime": [3, 1])", "settings/bad.json: $.fields.dazeTime: expected [minimum, maximum] with 0 <= minimum "
                                "<= maximum <= 3600, got [3,1]"},
      {R"("eatTime": [1, 1e9])", "settings/bad.json: $.fields.eatTime: expected [minimum, maximum] with 0 <= minimum "
                                 "<= maximum <= 3600, got [1,1000000000.0]"},
      {R"("speed": 0)", "settings/bad.json: $.fields.speed: expected a number above 0 and at most 1000, got 0"},
      {R"("speed": 1099511627776)",
       "settings/bad.json: $.fields.speed: expected a number above 0 and at most 1000, got 1.09951e+12"},
      {R"("range": -3)", "settings/bad.json: $.fields.range: expected a number above 0 and at most 1000, got -3"},
      {R"("walkTime": 0)", "settings/bad.json: $.fields.walkTime: expected an integer from 1 to 3600, got 0"},
      {R"("angularSpeed": -1)",
       "settings/bad.json: $.fields.angularSpeed: expected a number above 0 and at most 100000, got -1"},
      {R"("speeed": 2)", "settings/bad.json: $.fields.speeed: unknown field 'speeed' of AnimalSetting"},
  };
  StartApp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    app->GetService<engine::AssetCache>().Clear();  // the same file, rewritten
    // The case supplies only the inner fields; the closing braces end first the fields object and
    // then the asset.
    content.Write("settings/bad.json", R"({"type": "AnimalSetting", "fields": {)" + c.fields + "}}");
    try {
      engine::Content::Asset<AnimalSetting>("settings/bad.json");
      // Reached only if loading did not throw. An exception of another type passes the handler and
      // fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const engine::ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  // Sets a single field, so the checks below show that the fields left out keep their defaults.
  content.Write("settings/good.json", R"({"type": "AnimalSetting", "fields": {"walkTime": 5}})");
  auto good = engine::Content::Asset<AnimalSetting>("settings/good.json");
  EXPECT_EQ(good->walkTime, 5);
  EXPECT_FLOAT_EQ(good->speed, 2.7f);  // a new asset's value
  EXPECT_EQ(good->dazeTime, glm::vec2(1, 3));
}

}  // namespace
}  // namespace herd::test
