/*
 * Checks that raising the EnemyInfo event with an animal's transform shows a pooled effect above
 * that animal, and that bad input shows none. The fixture puts the pool, the effect controller and
 * the tap component on one object and lets a frame pass before any event; the tests then count the
 * copies in the scene by name.
 */
#include <gtest/gtest.h>

#include "ambient/TapPopEffect.h"
#include "ambient/UIEffectController.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"
#include "toolkit/DictPool.h"
#include "toolkit/EventManager.h"

namespace {

using engine::GameObject;
using Pelmor::EventManager;

class TapPopEffectTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    content.Write("templates/pop.json", R"({"name": "Pop"})");
    StartApp();
    GameObject& host = GameObject::Create("Effects");
    host.AddComponent<Pelmor::DictPool>();
    effects = &host.AddComponent<Pelmor::UIEffectController>();
    // The only effect in the list, so 0 is the only valid index.
    effects->effect.push_back({"templates/pop.json", engine::Content::Template("templates/pop.json")});
    pop = &host.AddComponent<TapPopEffect>();
    pop->offset = {0, 1, 0};
    Step();
    animal = &GameObject::Create("Sheep");
    animal->transform().Position({2, 0, -1});
  }
  /// The shown copies of the effect.
  std::vector<GameObject*> Shown() {
    std::vector<GameObject*> out;
    for (GameObject* root : app->ActiveScene().Roots())
      root->Walk(false, [&](const GameObject& go) {
        // Matches by prefix, so a copy whose name carries a suffix counts too.
        if (go.Name().starts_with("Pop")) out.push_back(const_cast<GameObject*>(&go));
        return true;
      });
    return out;
  }
  Pelmor::UIEffectController* effects = nullptr;
  TapPopEffect* pop = nullptr;
  GameObject* animal = nullptr;
};

TEST_F(TapPopEffectTest, ATapPopsTheEffectAboveTheAnimalAndItGoesBackToThePool) {
  EventManager::EnemyInfo.Raise(animal->transform());
  const auto shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  GameObject& copy = *shown[0];
  // The animal's (2, 0, -1) plus the offset (0, 1, 0), read before any frame has let the copy
  // rise.
  EXPECT_EQ(copy.transform().Position(), glm::vec3(2, 1, -1));
  EXPECT_EQ(copy.transform().LocalScale(), glm::vec3(0));  // pops up from nothing
  Step(30);
  EXPECT_GT(copy.transform().Position().y, 1.1f);  // rising
  // 30 + 32 = 62 frames, two more than the 60 in one second.
  Step(32);  // past the one second the pop lasts
  EXPECT_FALSE(copy.ActiveSelf());
  // Two quick taps: two copies at once.
  EventManager::EnemyInfo.Raise(animal->transform());
  // The first copy is still playing, so the pool has to supply another one.
  EventManager::EnemyInfo.Raise(animal->transform());
  EXPECT_EQ(Shown().size(), 2u);
}

TEST_F(TapPopEffectTest, NoTransformOrNoSuchEffectShowsNothing) {
  EventManager::EnemyInfo.Raise({});
  // The list holds one effect, so index 3 names none; the check below covers both this tap and the
  // empty one.
  pop->effectIndex = 3;
  EventManager::EnemyInfo.Raise(animal->transform());
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
