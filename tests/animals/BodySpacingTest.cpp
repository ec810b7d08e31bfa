#include <gtest/gtest.h>

#include "animals/BodySpacing.h"
#include "engine/GameObject.h"
#include "engine/nav/NavAgent.h"
#include "nav/NavScene.h"
#include "support/AppFixture.h"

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

}  // namespace
}  // namespace herd::test
