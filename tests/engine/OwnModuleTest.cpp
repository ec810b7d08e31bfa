/*
 * Checks which class a component name stands for when several modules register it. The
 * registrations run as namespace-scope variables are initialised, ahead of the tests; the first
 * test then asks the registry directly and the second loads a scene that names the component. A
 * lookup without a module takes the highest module that has the name, while Of(module) still sees
 * that module's own entry.
 */
#include <gtest/gtest.h>

#include <typeindex>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "support/AppFixture.h"

namespace {

// What a game built on the toolkit registers in a module of its own, beside the name of one of
// Herd's game-module types.
class HerdsProbe : public engine::Component {};
class OwnProbe : public engine::Component {
 public:
  int sides = 0;
};
class SecondOwnProbe : public engine::Component {};

// The bools exist to make the registrations run at start-up; their values are not read.
[[maybe_unused]] const bool herds = engine::RegisterComponent<HerdsProbe>(engine::Module::Game, "OwnModuleProbe");
[[maybe_unused]] const bool own = engine::RegisterComponent<OwnProbe>(
    engine::OwnModule(), "OwnModuleProbe", [](engine::FieldList<OwnProbe>& f) { f.Field("sides", &OwnProbe::sides); });
// The same class under a second name, which the next line registers for another class in a higher
// module.
[[maybe_unused]] const bool ownOnly = engine::RegisterComponent<OwnProbe>(engine::OwnModule(), "OwnOnlyProbe");
[[maybe_unused]] const bool second = engine::RegisterComponent<SecondOwnProbe>(engine::OwnModule(1), "OwnOnlyProbe");

class OwnModuleTest : public herd::test::AppTest {};

TEST_F(OwnModuleTest, AGamesOwnModuleHidesHerdsNameAndTheHigherOwnModuleTheLower) {
  ASSERT_NE(engine::ComponentRegistry::Lookup("OwnModuleProbe"), nullptr);
  EXPECT_EQ(engine::ComponentRegistry::Lookup("OwnModuleProbe")->type, std::type_index(typeid(OwnProbe)));
  EXPECT_EQ(engine::ComponentRegistry::Lookup("OwnOnlyProbe")->type, std::type_index(typeid(SecondOwnProbe)));
  // Herd's registration stays where it was.
  EXPECT_EQ(engine::ComponentRegistry::Of(engine::Module::Game).Find("OwnModuleProbe")->type,
            std::type_index(typeid(HerdsProbe)));
  EXPECT_EQ(engine::OwnModule(0), static_cast<engine::Module>(static_cast<int>(engine::Module::Game) + 1));
}

TEST_F(OwnModuleTest, AScenePlacesAnOwnModulesComponentWithItsFields) {
  content.Write("scenes/own.json", R"({"name": "Own", "objects": [
    {"name": "Die", "components": [{"type": "OwnModuleProbe", "fields": {"sides": 6}}]}]})");
  StartApp();
  app->LoadSceneFileNow("scenes/own.json");
  engine::GameObject* die = engine::GameObject::Find("Die");
  ASSERT_NE(die, nullptr);
  ASSERT_NE(die->GetComponent<OwnProbe>(), nullptr);
  // The 6 reached the member through the field list given at registration.
  EXPECT_EQ(die->GetComponent<OwnProbe>()->sides, 6);
  EXPECT_EQ(die->GetComponent<HerdsProbe>(), nullptr);
}

}  // namespace
