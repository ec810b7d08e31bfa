#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "ambient/UIEffectController.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "support/AppFixture.h"
#include "toolkit/DictPool.h"

namespace {

using engine::GameObject;
using Pelmor::UIEffectController;

class UIEffectControllerTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    content.Write("templates/pop.json", R"({"name": "Pop", "transform": {"scale": 2}})");
    StartApp();
    GameObject& host = GameObject::Create("Effects");
    host.AddComponent<Pelmor::DictPool>();
    controller = &host.AddComponent<UIEffectController>();
    controller->effect.push_back({"templates/pop.json", engine::Content::Template("templates/pop.json")});
  }
  // Time in whole frames of 1/60 s so the checkpoints fall between tween steps.
  void Frames(int n) { Step(n); }
  UIEffectController* controller = nullptr;
};

TEST_F(UIEffectControllerTest, PopRiseShakeShrinkThenBackToThePool) {
  GameObject& copy = controller->Create(0);
  engine::Ref<GameObject> ref(copy);
  UIEffectController::EffectToFlowingToSky(copy, {0, 0, 0}, 1.0f);
  EXPECT_EQ(copy.transform().LocalScale(), glm::vec3(0));
  Frames(6);  // 0.1 s: growing, not yet rising
  EXPECT_GT(copy.transform().LocalScale().x, 0.0f);
  EXPECT_LT(copy.transform().LocalScale().x, 2.0f);
  EXPECT_NEAR(copy.transform().Position().y, 0.0f, 1e-4f);
  Frames(9);  // 0.25 s: full size, rising
  EXPECT_NEAR(copy.transform().LocalScale().x, 2.0f, 1e-4f);
  Frames(33);  // 0.8 s: at the top
  EXPECT_NEAR(copy.transform().Position().y, 3.0f, 0.05f);
  Frames(3);  // 0.85 s: shaking, not yet shrinking
  EXPECT_NEAR(copy.transform().LocalScale().x, 2.0f, 1e-4f);
  EXPECT_TRUE(copy.ActiveSelf());
  Frames(10);  // 1.0 s and a frame: shrunk and handed back hidden
  EXPECT_EQ(copy.transform().LocalScale(), glm::vec3(0));
  EXPECT_FALSE(copy.ActiveSelf());

  // The next Create reuses that very copy, which comes back at scale 0 ...
  GameObject& again = controller->Create(0);
  EXPECT_EQ(&again, ref.Get());
  EXPECT_EQ(again.transform().LocalScale(), glm::vec3(0));
  // ... and the animation still grows it to the template's own scale.
  UIEffectController::EffectToFlowingToSky(again, {1, 0, 0}, 1.0f);
  Frames(15);
  EXPECT_NEAR(again.transform().LocalScale().x, 2.0f, 1e-4f);
}

TEST_F(UIEffectControllerTest, StoppingAllTweensLeavesTheCopyOutOfThePool) {
  GameObject& copy = controller->Create(0);
  UIEffectController::EffectToFlowingToSky(copy, {0, 0, 0}, 1.0f);
  Frames(30);
  engine::Tweens::KillAll();
  Frames(60);
  EXPECT_TRUE(copy.ActiveSelf());
  GameObject& other = controller->Create(0);
  EXPECT_NE(&other, &copy);
  EXPECT_THROW(controller->Create(1), std::out_of_range);
}

}  // namespace
