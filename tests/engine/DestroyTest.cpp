/*
 * Exercises destruction that is re-entered from its own callbacks: handlers destroy siblings, add
 * components or create objects while a destroy or a scene switch is still running, and one case
 * has a stage hook add more hooks while it runs. Witness tallies its hooks by object name in a map
 * owned by the fixture, and a ComponentDestroyed listener tallies events by component address. The
 * destroy cases then step some frames to check that nothing destroyed still gets OnFrame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/Application.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Ref;

/// Counts its hooks per object name and runs an optional action from OnDestroyed.
class Witness : public Component {
 public:
  // Points at the running fixture's map; while it is null, Count records nothing.
  static inline std::map<std::string, std::map<std::string, int>>* counts = nullptr;
  std::function<void()> onDestroyed;

 protected:
  void Count(const char* hook) {
    if (counts) ++(*counts)[Name()][hook];
  }
  void OnFrame() override { Count("OnFrame"); }
  void OnDisabled() override { Count("OnDisabled"); }
  void OnDestroyed() override {
    Count("OnDestroyed");
    // The action is moved into a local before the call, so the running callable does not depend on
    // this component or its member staying intact.
    if (auto action = std::move(onDestroyed)) action();
  }
};

class DestroyTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Witness::counts = &counts;
    StartApp();
    app->ComponentDestroyed.AddListener([this](Component& c) { ++destroyedEvents[&c]; });
  }
  void TearDown() override {
    // The base teardown comes first, so hooks it fires still find a live map to count in.
    AppTest::TearDown();
    Witness::counts = nullptr;
  }

  Witness& Make(const std::string& name, GameObject* parent = nullptr) {
    GameObject& go = GameObject::Create(name, parent ? &parent->transform() : nullptr);
    return go.AddComponent<Witness>();
  }

  std::map<std::string, std::map<std::string, int>> counts;
  std::map<const Component*, int> destroyedEvents;
};

TEST_F(DestroyTest, AHandlerDestroyingAnEarlierSiblingLeavesNoChildOut) {
  Witness& parent = Make("P");
  Ref<Witness> a = Make("A", &parent.gameObject());
  Witness& b = Make("B", &parent.gameObject());
  Ref<Witness> c = Make("C", &parent.gameObject());
  // Were the children A, B, C walked by index, removing A while at B (index 1) would shift C down
  // to index 1, and the step to index 2 would miss it.
  b.onDestroyed = [a] { engine::DestroyNow(a->gameObject()); };

  engine::DestroyNow(parent.gameObject());

  for (const char* name : {"P", "A", "B", "C"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(counts[name]["OnDisabled"], 1);
    EXPECT_EQ(counts[name]["OnDestroyed"], 1);
  }
  EXPECT_FALSE(a);
  EXPECT_FALSE(c);
  for (const auto& [component, raised] : destroyedEvents) EXPECT_EQ(raised, 1);
  EXPECT_EQ(destroyedEvents.size(), 8u);  // four objects, each a Transform and a Witness
  Step(2);
  for (const char* name : {"P", "A", "B", "C"}) EXPECT_EQ(counts[name]["OnFrame"], 0) << name;
}

TEST_F(DestroyTest, AComponentAddedByADestroyHandlerGoesWithItsObject) {
  Witness& w = Make("W");
  Ref<Witness> added;
  w.onDestroyed = [&] {
    for (int i = 0; i < 8; ++i) added = w.gameObject().AddComponent<Witness>();  // the list grows
  };
  engine::DestroyNow(w.gameObject());
  EXPECT_FALSE(added);
  EXPECT_EQ(counts["W"]["OnDestroyed"], 1);  // the added ones were never created
  Step(2);
  EXPECT_EQ(counts["W"]["OnFrame"], 0);
}

TEST_F(DestroyTest, ObjectsMadeByDestroyHandlersDuringASceneSwitchGoWithTheOldScene) {
  Ref<Witness> leftBehind;
  Witness& dying = Make("Dying");
  // Effect is born in the middle of NewScene, and must neither outlive the old scene nor turn up
  // among the roots of the next one.
  dying.onDestroyed = [&] { leftBehind = Make("Effect"); };

  app->NewScene("Next");

  EXPECT_FALSE(leftBehind);
  EXPECT_EQ(counts["Effect"]["OnDestroyed"], 1);
  EXPECT_TRUE(app->ActiveScene().Roots().empty());
  Step(3);  // the old scene's memory is gone: nothing of it may run
  EXPECT_EQ(counts["Effect"]["OnFrame"], 0);
}

TEST_F(DestroyTest, HooksAddedByARunningHookRunFromTheSameFrameOn) {
  std::vector<std::string> calls;
  // Enough hooks added from inside a hook that the list must grow under the running one.
  app->AddStageHook(engine::FrameStage::Tweens, [&, big = std::string(64, 'x')] {
    calls.push_back("first");
    if (calls.size() == 1)
      for (int i = 0; i < 40; ++i) app->AddStageHook(engine::FrameStage::Tweens, [&] { calls.push_back("added"); });
    calls.push_back(big.substr(0, 1));
  });
  Step();
  // One "first", one "x" and 40 "added" entries: the new hooks already run in the step that added
  // them.
  ASSERT_EQ(calls.size(), 42u);
  EXPECT_EQ(calls[0], "first");
  EXPECT_EQ(calls[1], "x");  // the running hook finished intact
  EXPECT_EQ(calls[41], "added");
}

}  // namespace
