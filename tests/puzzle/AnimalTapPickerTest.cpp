#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "engine/camera/Camera.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/audio/Mixer.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "puzzle/AnimalTapPicker.h"
#include "support/PuzzleScene.h"
#include "toolkit/EventManager.h"

namespace herd::test {
namespace {

/// A herd of cows standing still in the shipped arena seen through the shipped camera at
/// 540x960: one cow across the middle, its long body along x, the others in the corners.
class AnimalTapPickerTest : public PuzzleSceneTest {
 protected:
  void SetUp() override {
    PuzzleSceneTest::SetUp();
    EditShippedScene([](nlohmann::json& scene) {
      for (auto& object : scene["objects"])
        if (object["name"] == "Game Manager") object["components"][0]["fields"]["animals"] = {"templates/animals/cow.json"};
    });
    LoadLevel(0);
    app->ScreenSize({540, 960});
    app->ActiveScene().Find("Screens/Start Screen")->SetActive(false);  // as the play button does
    StartPlayAndLand();
    engine::Time::TimeScale(0);  // nobody walks off while the taps are aimed
    const glm::vec3 corners[] = {{-3, 0, -4.5f}, {3, 0, -4.5f}, {-3, 0, 4.5f}, {3, 0, 4.5f}};
    int corner = 0;
    for (AnimalBody* animal : Herd()) {
      animal->gameObject().GetComponent<engine::NavAgent>()->Enabled(false);
      const bool middle = !animal->killer && !cow;
      if (middle) cow = animal;
      animal->transform().Position(middle ? glm::vec3(0) : corners[corner++ % 4]);
      animal->transform().Rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    }
    ASSERT_TRUE(cow);
    Step();  // colliders follow the new places
    // The hub outlives the fixture: the listener goes with it.
    listener = Pelmor::EventManager::EnemyInfo.AddListener([this](const Pelmor::EventManager::TransformRef& t) {
      tapped.push_back(t ? &t->gameObject() : nullptr);
    });
  }
  void TearDown() override {
    Pelmor::EventManager::EnemyInfo.RemoveListener(listener);
    engine::Time::TimeScale(1);
    PuzzleSceneTest::TearDown();
  }
  glm::vec2 OnScreen(const glm::vec3& world) const { return glm::vec2(engine::Camera::Main()->WorldToScreenPoint(world)); }
  int Ripples() const {
    int n = 0;
    const engine::Transform& effects = app->ActiveScene().Find("Effects")->transform();
    for (size_t i = 0; i < effects.ChildCount(); ++i) n += effects.GetChild(i).gameObject().Name() == "Miss Ripple";
    return n;
  }

  AnimalBody* cow = nullptr;
  std::vector<engine::GameObject*> tapped;
  int listener = 0;
};

TEST_F(AnimalTapPickerTest, ATapPicksTheAnimalWhoseBodyIsUnderOrBesideTheFinger) {
  // The cow (model scale 0.4) faces +x: its head reaches 1.25 m from its centre, well beyond
  // its trigger capsule (radius 0.49).
  struct Case {
    const char* where;
    glm::vec3 aim;
    bool picksCow;
  };
  const Case cases[] = {
      {"on the trigger", {0, 0.75f, 0}, true},
      {"on the long body (the head)", {1.1f, 1.28f, 0}, true},
      {"beside the head, within reach", {1.5f, 1.28f, 0}, true},
      {"on the empty floor", {0, 0, -2.5f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    cow->CurrentState(AnimalType::Daze);  // accepts a tap again
    tapped.clear();
    const int ripplesBefore = Ripples();
    engine::Input::QueueTap(OnScreen(c.aim));
    Step();
    if (c.picksCow) {
      EXPECT_EQ(tapped, (std::vector<engine::GameObject*>{&cow->gameObject()}));
      EXPECT_EQ(cow->CurrentState(), AnimalType::Click);
      EXPECT_EQ(Ripples(), ripplesBefore);
    } else {
      EXPECT_TRUE(tapped.empty());
      EXPECT_EQ(Ripples(), ripplesBefore + 1) << "a tap that picks nothing shows a ripple";
    }
    Step(2);  // the release
  }
}

// The miss ripple is a ring: its bars keep one distance from the centre, a thin line, and the
// ring widens and fades until it is gone.
TEST_F(AnimalTapPickerTest, TheMissRippleIsARingThatWidensFadesAndGoes) {
  engine::Input::QueueTap(OnScreen({0, 0, -2.5f}));
  Step();
  const engine::Transform& effects = app->ActiveScene().Find("Effects")->transform();
  const engine::Transform* ripple = nullptr;
  for (size_t i = 0; i < effects.ChildCount(); ++i)
    if (effects.GetChild(i).gameObject().Name() == "Miss Ripple") ripple = &effects.GetChild(i);
  ASSERT_TRUE(ripple);
  const engine::Ref<engine::GameObject> rippleObject(ripple->gameObject());
  auto ring = [&] {
    float least = 1e9f, most = 0, alpha = 0, line = 0;
    for (size_t i = 0; i < ripple->ChildCount(); ++i) {
      const auto* bar = ripple->GetChild(i).gameObject().GetComponent<engine::MeshRenderer>();
      const glm::vec3 at(bar->MeshToWorld()[3]);
      const float r = std::hypot(at.x - ripple->Position().x, at.z - ripple->Position().z);
      least = std::min(least, r);
      most = std::max(most, r);
      alpha = bar->color.a;
      line = bar->scale.z;
    }
    EXPECT_NEAR(least, most, 1e-3f) << "every bar on one circle";
    EXPECT_LT(line, least) << "a line, not a disc";
    return std::pair{most, alpha};
  };
  ASSERT_GE(ripple->ChildCount(), 16u);
  engine::Time::TimeScale(1);  // the ripple runs on the game's clock
  const auto [early, earlyAlpha] = ring();
  RunFor(0.2f);
  const auto [later, laterAlpha] = ring();
  EXPECT_GT(later, early);
  EXPECT_LT(laterAlpha, earlyAlpha);
  RunFor(0.5f);
  EXPECT_FALSE(rippleObject) << "gone once faded";
}

// A tap on an animal that is hopping (or landing) tests nothing, but it is answered: a small
// ring at the animal's feet and a soft tick, whether the ray met its collider or the picker
// found it; and it costs no wrong tap.
TEST_F(AnimalTapPickerTest, ATapThatTheAnimalIgnoresIsAnsweredWithARingAndATick) {
  auto count = [&](const char* name) {
    int n = 0;
    const engine::Transform& effects = app->ActiveScene().Find("Effects")->transform();
    for (size_t i = 0; i < effects.ChildCount(); ++i) n += effects.GetChild(i).gameObject().Name() == name;
    return n;
  };
  auto& picker = *app->ActiveScene().Find("Effects")->GetComponent<AnimalTapPicker>();
  int answered = 0;
  picker.Ignored.AddListener(picker, [&](const glm::vec3&) { ++answered; });
  engine::Input::QueueTap(OnScreen(cow->transform().Position() + glm::vec3(0, 0.6f, 0)));
  Step(2);
  ASSERT_EQ(cow->CurrentState(), AnimalType::Click);
  EXPECT_EQ(answered, 0);
  const int wrong = Game().WrongTapCount();
  struct Case {
    const char* where;
    glm::vec3 aim;
  };
  const Case cases[] = {{"on its collider", {0, 0.6f, 0}}, {"on its head, found by the picker", {1.1f, 0.9f, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const int rings = count("Ignored Ring"), ripples = count("Miss Ripple"), answers = answered;
    const size_t sounds = engine::Mixer::Current().Playing();
    engine::Input::QueueTap(OnScreen(cow->transform().Position() + c.aim));
    Step(2);
    EXPECT_EQ(cow->CurrentState(), AnimalType::Click) << "still hopping: the tap tested nothing";
    EXPECT_EQ(answered, answers + 1);
    EXPECT_EQ(count("Ignored Ring"), rings + 1);
    EXPECT_EQ(count("Miss Ripple"), ripples) << "not a miss";
    EXPECT_EQ(engine::Mixer::Current().Playing(), sounds + 1) << "a soft tick";
    EXPECT_EQ(Game().WrongTapCount(), wrong);
  }
}

TEST_F(AnimalTapPickerTest, TheHeadIsOutsideTheTriggerAndPickAloneFindsIt) {
  const auto& camera = *engine::Camera::Main();
  const glm::vec2 head = OnScreen({1.1f, 1.28f, 0});
  auto hit = engine::Physics::Current().Raycast(camera.ScreenPointToRay(head));
  ASSERT_TRUE(hit);
  EXPECT_FALSE(hit->collider->gameObject().GetComponent<AnimalBody>()) << "the ray meets no animal's collider";
  auto& picker = *app->ActiveScene().Find("Effects")->GetComponent<AnimalTapPicker>();
  EXPECT_FLOAT_EQ(picker.ReachPixels(), 55.0f) << "110 canvas units on a half-size canvas";
  EXPECT_EQ(AnimalTapPicker::Pick(camera, head, Game().ALiveAnimals(), 0), cow);
  // Beyond reach of every body: nothing.
  EXPECT_EQ(AnimalTapPicker::Pick(camera, OnScreen({0, 0, -2.5f}), Game().ALiveAnimals(), picker.ReachPixels()),
            nullptr);
}

}  // namespace
}  // namespace herd::test
