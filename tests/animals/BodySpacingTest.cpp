#include <gtest/gtest.h>

#include "animals/AnimalBody.h"
#include "animals/AnimalLevel.h"
#include "animals/BodySpacing.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "nav/NavScene.h"
#include "support/AppFixture.h"
#include "support/PuzzleScene.h"

namespace herd::test {
namespace {

// Body spacing keeps its agent between frames and looks again only after a death or while it
// has none; these are the ways the agent beside it can change under it.
class BodySpacingTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    NavScene::Arena({0, 0, 0}, 10, 10);
  }
};

enum class Change { ReplaceAgent, AddAgentLater, DestroyOtherObject };

struct Case {
  const char* name;
  Change change;
};

TEST_F(BodySpacingTest, SpacesTheAgentBesideItAfterTheAgentsChange) {
  constexpr float kRadius = 0.8f;
  const Case cases[] = {
      {"the agent is destroyed and another added", Change::ReplaceAgent},
      {"no agent at first, one added later", Change::AddAgentLater},
      {"an unrelated object dies", Change::DestroyOtherObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::NavAgent& first = NavScene::Agent({0, 0.5f, 0});
    engine::GameObject& animal = first.gameObject();
    engine::NavAgent& bystander = NavScene::Agent({3, 0.5f, 3}, "Bystander");
    if (c.change == Change::AddAgentLater) engine::DestroyNow(first);
    auto& spacing = animal.AddComponent<BodySpacing>();
    spacing.radius = kRadius;
    spacing.widening = 100;  // the room reaches the body's at once
    Step(3);

    engine::NavAgent* agent = nullptr;
    switch (c.change) {
      case Change::ReplaceAgent:
        EXPECT_FLOAT_EQ(first.Spacing(), kRadius);
        engine::DestroyNow(first);
        Step();
        agent = &animal.AddComponent<engine::NavAgent>();
        break;
      case Change::AddAgentLater:
        agent = &animal.AddComponent<engine::NavAgent>();
        break;
      case Change::DestroyOtherObject:
        engine::DestroyNow(bystander.gameObject());
        agent = &first;
        break;
    }
    Step(3);
    EXPECT_FLOAT_EQ(agent->Spacing(), kRadius);
    engine::DestroyNow(animal);
    if (c.change != Change::DestroyOtherObject) engine::DestroyNow(bystander.gameObject());
    Step();
  }
}

// The body keeps its model (the first child) between calls, and body spacing keeps it too for
// the room, which follows the model's scale: these are the ways the first child can change.
class BodySpacingModelTest : public PuzzleSceneTest {};

TEST_F(BodySpacingModelTest, TheModelAndTheRoomFollowTheFirstChildWhateverChangedTheChildren) {
  enum class Change { None, AddBiggerChild, MoveModelLast, TakeExtraAway, DestroyModel, AddToNone };
  struct Case {
    const char* what;
    Change change;
    const char* model;  // the name Model() answers, or nullptr
    float scale;        // of the model the room should follow; 1 without a model
  };
  const Case cases[] = {
      {"as loaded", Change::None, "Model", 0.4f},
      {"a child made later joins at the end", Change::AddBiggerChild, "Model", 0.4f},
      {"the model moved behind it", Change::MoveModelLast, "Extra", 2.0f},
      {"the new first child given another parent", Change::TakeExtraAway, "Model", 0.4f},
      {"the model destroyed", Change::DestroyModel, nullptr, 1.0f},
      {"a child made where there was none", Change::AddToNone, "Late", 3.0f},
  };
  LoadLevel(0);
  AnimalBody& animal = *Normals().at(0);
  const BodySpacing& spacing = *animal.gameObject().GetComponent<BodySpacing>();
  engine::Transform& root = animal.transform();
  engine::GameObject* extra = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    switch (c.change) {
      case Change::None: break;
      case Change::AddBiggerChild:
        extra = &engine::GameObject::Create("Extra", &root);
        extra->transform().LocalScale(glm::vec3(2));
        break;
      case Change::MoveModelLast: root.Find("Model")->SiblingIndex(1); break;
      case Change::TakeExtraAway: extra->transform().SetParent(nullptr); break;
      case Change::DestroyModel: engine::DestroyNow(root.Find("Model")->gameObject()); break;
      case Change::AddToNone: engine::GameObject::Create("Late", &root).transform().LocalScale(glm::vec3(3)); break;
    }
    engine::Transform* model = animal.Model();
    if (c.model) {
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(model->gameObject().Name(), c.model);
      EXPECT_EQ(model, &root.GetChild(0));
    } else {
      EXPECT_EQ(model, nullptr);
    }
    EXPECT_FLOAT_EQ(spacing.Wanted(), spacing.radius * c.scale);
  }
}

// Who hunts an animal is gathered once a frame from the level's herd. Two applications one after
// the other (as the tests run) meet the same frame numbers, and a herd list may well lie where
// the last one lay: the second application's victim must still see its own hunter.
class BodySpacingTwoApplicationsTest : public PuzzleSceneTest {
 protected:
  void TearDown() override {
    AnimalLevel::AliveAnimals = savedHerd_;
    PuzzleSceneTest::TearDown();
  }
  decltype(AnimalLevel::AliveAnimals) savedHerd_ = AnimalLevel::AliveAnimals;
};

TEST_F(BodySpacingTwoApplicationsTest, AVictimGivesUpItsRoomToItsHunterInEachApplication) {
  // One herd list for both applications, so it keeps its place and its size.
  static std::vector<engine::Ref<AnimalBody>> herd;
  herd.clear();
  herd.reserve(2);
  AnimalLevel::AliveAnimals = []() -> std::vector<engine::Ref<AnimalBody>>& { return herd; };
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run == 1 ? "the first application" : "the second application");
    LoadLevel(0);
    AnimalBody& hunter = *Killers().at(0);
    AnimalBody& victim = *Normals().at(0);
    herd.clear();
    herd.push_back(engine::Ref<AnimalBody>(hunter));
    herd.push_back(engine::Ref<AnimalBody>(victim));
    victim.transform().Position(hunter.transform().Position() + glm::vec3(0.2f, 0, 0));
    hunter.target = engine::Ref<AnimalBody>(victim);
    hunter.CurrentState(AnimalType::Hunting);
    const BodySpacing& spacing = *victim.gameObject().GetComponent<BodySpacing>();
    EXPECT_FLOAT_EQ(spacing.Wanted(), BodySpacing::kHunterRoom);
  }
  herd.clear();
}

}  // namespace
}  // namespace herd::test
