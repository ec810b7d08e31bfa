/*
 * Checks when the engine calls a component's lifecycle hooks and when references to destroyed
 * objects go empty. Probe components append a line to a journal from each hook, the fixture points
 * that journal at its own vector, and the tests compare the vector after activating, stepping,
 * loading or destroying. Since order is the subject, most comparisons take the whole list, and
 * log.clear() separates the phases of a test.
 */
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Registry.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Ref;

// Global because components are created by the engine, also from scene files, and cannot be handed
// the fixture's log. It is null outside a test, and Note() then writes nothing.
std::vector<std::string>* journal = nullptr;

/// Writes "<object>.<hook>" for every lifecycle call.
class Probe : public Component {
 public:
  std::string label;
  bool throwOnFrame = false;
  bool deactivateSelfOnCreate = false;

  static void Describe(engine::FieldList<Probe>& f) { f.Field("label", &Probe::label); }

 protected:
  void Note(const char* hook) {
    if (journal) journal->push_back((label.empty() ? Name() : label) + "." + hook);
  }
  void OnCreate() override {
    Note("OnCreate");
    // Runs inside the activation that called OnCreate, so the engine has to look at the active
    // state again before it enables the component.
    if (deactivateSelfOnCreate) gameObject().SetActive(false);
  }
  void OnEnabled() override { Note("OnEnabled"); }
  void OnFirstFrame() override { Note("OnFirstFrame"); }
  void OnFrame() override {
    Note("OnFrame");
    // Thrown after the note, so the journal still shows that the hook was entered.
    if (throwOnFrame) throw std::runtime_error("boom");
  }
  void OnAfterFrame() override { Note("OnAfterFrame"); }
  void OnDisabled() override { Note("OnDisabled"); }
  void OnDestroyed() override { Note("OnDestroyed"); }
};

// Lets the scene files below name this class as "type": "Probe".
HERD_REGISTER_COMPONENT(Probe);

class LifecycleTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    journal = &log;
  }
  void TearDown() override {
    // The base tears down first, while the journal still points at a live vector, because
    // destroying the remaining objects may run hooks. Clearing the pointer afterwards keeps later
    // calls away from a fixture that is gone.
    AppTest::TearDown();
    journal = nullptr;
  }
  std::vector<std::string> log;
};

TEST_F(LifecycleTest, AddingToAnActiveObjectCreatesAndEnablesAtOnceThenFirstFrameBeforeFrame) {
  StartApp();
  GameObject& a = GameObject::Create("a");
  a.AddComponent<Probe>();
  EXPECT_EQ(log, (std::vector<std::string>{"a.OnCreate", "a.OnEnabled"}));
  log.clear();
  // Two frames, to show that OnFirstFrame comes once and the other two hooks repeat.
  Step(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a.OnFirstFrame", "a.OnFrame", "a.OnAfterFrame", "a.OnFrame",
                                           "a.OnAfterFrame"}));
}

TEST_F(LifecycleTest, InactiveObjectCreatesItsComponentsWhenFirstActivated) {
  StartApp();
  GameObject& parent = GameObject::Create("parent");
  parent.SetActive(false);
  // The child is active itself but sits under an inactive parent, and that alone holds back
  // OnCreate.
  GameObject& child = GameObject::Create("child", &parent.transform());
  child.AddComponent<Probe>();
  Step();
  EXPECT_TRUE(log.empty());
  parent.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"child.OnCreate", "child.OnEnabled"}));
  log.clear();
  // The second activation brings only OnEnabled: OnCreate runs once in a component's life.
  parent.SetActive(false);
  parent.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"child.OnDisabled", "child.OnEnabled"}));
}

TEST_F(LifecycleTest, DisabledComponentIsCreatedButGetsNoFrames) {
  StartApp();
  GameObject& a = GameObject::Create("a");
  a.SetActive(false);
  Probe& p = a.AddComponent<Probe>();
  // Switched off before the object was ever active, so activation gives OnCreate without
  // OnEnabled. OnFirstFrame is not lost; it waits for the first frame after enabling.
  p.Enabled(false);
  a.SetActive(true);
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a.OnCreate"}));
  log.clear();
  p.Enabled(true);
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a.OnEnabled", "a.OnFirstFrame", "a.OnFrame", "a.OnAfterFrame"}));
}

TEST_F(LifecycleTest, SceneLoadRunsEveryCreationStepBeforeAnyFirstFrame) {
  content.Write("build.json", R"({"scenes": ["s.json"]})");
  content.Write("s.json", R"({"objects": [
    {"name": "a", "components": [{"type": "Probe"}], "children": [{"name": "a1", "components": [{"type": "Probe"}]}]},
    {"name": "b", "components": [{"type": "Probe"}]}
  ]})");
  StartApp();
  app->LoadSceneNow(0);
  Step();
  // Objects are created parent before child and in file order, each getting OnCreate and OnEnabled
  // together. After that each frame hook runs over all objects before the next hook starts, so
  // a.OnAfterFrame comes after b.OnFrame.
  const std::vector<std::string> expected = {"a.OnCreate", "a.OnEnabled", "a1.OnCreate", "a1.OnEnabled",
                                             "b.OnCreate", "b.OnEnabled", "a.OnFirstFrame", "a1.OnFirstFrame",
                                             "b.OnFirstFrame", "a.OnFrame", "a1.OnFrame", "b.OnFrame",
                                             "a.OnAfterFrame", "a1.OnAfterFrame", "b.OnAfterFrame"};
  EXPECT_EQ(log, expected);
}

TEST_F(LifecycleTest, DestroyWaitsForTheEndOfTheFrameDestroyNowDoesNot) {
  StartApp();
  GameObject& a = GameObject::Create("a");
  a.AddComponent<Probe>();
  Ref<GameObject> ref(a);
  Ref<Probe> probe(a.GetComponent<Probe>());
  engine::Destroy(a);
  EXPECT_TRUE(ref);
  // Drops the lines from AddComponent, leaving what the frame and the destruction write.
  log.clear();
  Step();
  EXPECT_FALSE(ref);
  EXPECT_TRUE(ref == nullptr);
  EXPECT_FALSE(probe);
  // An emptied Ref throws on access instead of following a dangling pointer.
  EXPECT_THROW((void)probe->label, engine::NullReferenceError);
  // It still ran its frame: destruction is at the end.
  EXPECT_EQ(log, (std::vector<std::string>{"a.OnFirstFrame", "a.OnFrame", "a.OnAfterFrame", "a.OnDisabled",
                                           "a.OnDestroyed"}));

  GameObject& b = GameObject::Create("b");
  Ref<GameObject> bref(b);
  engine::DestroyNow(b);
  EXPECT_FALSE(bref);
}

TEST_F(LifecycleTest, DestroyingAParentTakesItsChildren) {
  StartApp();
  GameObject& parent = GameObject::Create("p");
  GameObject& child = GameObject::Create("c", &parent.transform());
  child.AddComponent<Probe>();
  Ref<GameObject> c(child);
  engine::DestroyNow(parent);
  EXPECT_FALSE(c);
  // No frame has run, so the child goes from OnEnabled to its end. Only the last line is checked
  // here.
  EXPECT_EQ(log.back(), "c.OnDestroyed");
}

TEST_F(LifecycleTest, AnExceptionInACallbackIsLoggedWithNamesAndTheFrameGoesOn) {
  StartApp();
  engine::LogCapture capture;
  GameObject& a = GameObject::Create("thrower");
  a.AddComponent<Probe>().throwOnFrame = true;
  GameObject& b = GameObject::Create("b");
  b.AddComponent<Probe>();
  Step();
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error),
            (std::vector<std::string>{"Exception in Probe.OnFrame on 'thrower': boom"}));
  // Object b was created after the thrower and still got its OnFrame in the same step. A search is
  // enough, since the thrower's lines are in the log too.
  EXPECT_NE(std::find(log.begin(), log.end(), "b.OnFrame"), log.end());
}

TEST_F(LifecycleTest, SelfDeactivationDuringCreationSkipsEnable) {
  StartApp();
  GameObject& a = GameObject::Create("a");
  a.SetActive(false);
  // The flag is set after AddComponent returns, which works only because the object is inactive
  // and OnCreate has not run yet.
  a.AddComponent<Probe>().deactivateSelfOnCreate = true;
  a.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a.OnCreate"}));
  EXPECT_FALSE(a.ActiveSelf());
}

TEST_F(LifecycleTest, RefsGoEmptyAfterASceneReloadAndKeptObjectsSurvive) {
  content.Write("build.json", R"({"scenes": ["s.json"]})");
  content.Write("s.json", R"({"objects": [{"name": "a", "components": [{"type": "Probe"}]}]})");
  StartApp();
  app->LoadSceneNow(0);
  Ref<GameObject> first(GameObject::Find("a"));
  GameObject& kept = GameObject::Create("kept");
  // Takes this object out of the set that a scene load destroys.
  kept.KeepAcrossLoads();
  Ref<GameObject> keptRef(kept);
  ASSERT_TRUE(first);
  app->LoadScene(0);
  EXPECT_TRUE(first);  // the load happens at the end of the frame
  Step();
  EXPECT_FALSE(first);
  Ref<GameObject> second(GameObject::Find("a"));
  EXPECT_TRUE(second);
  // Same name and same scene file, but a new object: a Ref follows one instance, not a name.
  EXPECT_FALSE(second == first);
  EXPECT_TRUE(keptRef);
}

TEST_F(LifecycleTest, ComponentsAddedDuringAFrameStartOnTheNextOne) {
  // Added from code and never named in a scene file, so it needs no registration. The done flag
  // limits it to one new object over both steps.
  struct Spawner : Component {
    bool done = false;
    void OnFrame() override {
      if (done) return;
      done = true;
      GameObject::Create("late").AddComponent<Probe>();
    }
  };
  StartApp();
  GameObject::Create("s").AddComponent<Spawner>();
  Step();
  // Creation and enabling happen at once, inside the spawner's OnFrame, but the newcomer gets
  // neither OnFrame nor OnAfterFrame in the frame that made it.
  EXPECT_EQ(log, (std::vector<std::string>{"late.OnCreate", "late.OnEnabled"}));
  log.clear();
  Step();
  EXPECT_EQ(log.front(), "late.OnFirstFrame");
}

}  // namespace

namespace {

class Plain : public Component {};
class Sealed final : public Component {};
class DerivedPlain final : public Plain {};

// A final type is looked up by its type's identity, others by a cast: both give the first live
// instance in attachment order, a derived one counting for its base.
TEST_F(LifecycleTest, GetComponentFindsTheFirstLiveInstanceFinalOrNot) {
  StartApp();
  GameObject& go = GameObject::Create("go");
  EXPECT_EQ(go.GetComponent<Sealed>(), nullptr);
  // Attached before any Plain, so a lookup of Plain has to return this derived instance first.
  DerivedPlain& derived = go.AddComponent<DerivedPlain>();
  Sealed& first = go.AddComponent<Sealed>();
  Sealed& second = go.AddComponent<Sealed>();
  Plain& plain = go.AddComponent<Plain>();
  EXPECT_EQ(go.GetComponent<Sealed>(), &first);
  EXPECT_EQ(go.GetComponent<Plain>(), &derived);
  EXPECT_EQ(go.GetComponent<DerivedPlain>(), &derived);
  // Destroyed at once, not at the end of a frame, so the lookups below must already pass over
  // both.
  engine::DestroyNow(first);
  engine::DestroyNow(derived);
  EXPECT_EQ(go.GetComponent<Sealed>(), &second);
  EXPECT_EQ(go.GetComponent<Plain>(), &plain);
  EXPECT_EQ(go.GetComponent<DerivedPlain>(), nullptr);
}

}  // namespace
