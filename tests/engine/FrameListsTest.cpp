// The application keeps lists (per queried type, per frame step) and every object keeps its
// active-in-hierarchy flag instead of working them out on each call. These cases change the
// scene in every way that could leave such a list or flag stale and compare with the contract.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"

namespace {

using engine::Component;
using engine::GameObject;

// Where Note writes. Null outside a running test, so hooks called during start-up or teardown
// leave no trace; the fixture owns the list.
std::vector<std::string>* journal = nullptr;

// Entries read as object name, dot, hook, such as "a.OnFrame", so the tests can compare names and
// call order in one list.
void Note(const Component& c, const char* hook) {
  if (journal) journal->push_back(c.Name() + "." + hook);
}

/// An interface some components implement, to look them up by.
struct IMarked {
  // The virtual destructor makes the type polymorphic, which the dynamic_cast in NamesOfActive
  // needs to get from the interface to the Component.
  virtual ~IMarked() = default;
};

class Framed : public Component, public IMarked {
 protected:
  void OnFrame() override { Note(*this, "OnFrame"); }
};

// Not an IMarked, so it takes part in the frame steps but not in a lookup by interface.
class AfterFramed : public Component {
 protected:
  void OnFirstFrame() override { Note(*this, "OnFirstFrame"); }
  void OnAfterFrame() override { Note(*this, "OnAfterFrame"); }
};

// Overrides no frame hook: it belongs in lookups by type yet has no place in a step list.
class Quiet : public Component, public IMarked {};

/// Active in the hierarchy as the contract says: itself and every ancestor active.
bool ExpectedActive(const GameObject& go) {
  // Walks up to the root on each call and keeps nothing, which makes it a reference for the stored
  // flag.
  for (const engine::Transform* t = &go.transform(); t; t = t->Parent())
    if (!t->gameObject().ActiveSelf()) return false;
  return true;
}

template <class T>
std::vector<std::string> NamesOfActive(engine::Application& app) {
  std::vector<std::string> names;
  // T may be an interface with no tie to Component, so the name is reached by a cross cast. Names
  // come out in the order of the walk, which the tests compare too.
  app.ForEachActive<T>([&](T& c) { names.push_back(dynamic_cast<Component&>(c).Name()); });
  return names;
}

class FrameListsTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    // Set after StartApp, so the log starts with what the test itself causes.
    journal = &log;
  }
  void TearDown() override {
    // Cleared before the base teardown, and before the log dies with the fixture, so a later hook
    // cannot write through a stale pointer.
    journal = nullptr;
    AppTest::TearDown();
  }
  std::vector<std::string> log;
};

TEST_F(FrameListsTest, ActiveInHierarchyFollowsActivationAndReparenting) {
  GameObject& root = GameObject::Create("root");
  GameObject& a = GameObject::Create("a", &root.transform());
  GameObject& b = GameObject::Create("b", &a.transform());
  GameObject& other = GameObject::Create("other");
  // The cases capture this list by reference, and one of them adds an object to it.
  std::vector<GameObject*> all = {&root, &a, &b, &other};

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"root off", [&] { root.SetActive(false); }},
      {"a off under an inactive root", [&] { a.SetActive(false); }},
      {"root back on, a still off", [&] { root.SetActive(true); }},
      {"b moved out from under a", [&] { b.transform().SetParent(&other.transform()); }},
      {"other off carries b", [&] { other.SetActive(false); }},
      {"b moved back under a", [&] { b.transform().SetParent(&a.transform()); }},
      {"a on", [&] { a.SetActive(true); }},
      {"a moved under other (inactive)", [&] { a.transform().SetParent(&other.transform()); }},
      {"a made a root", [&] { a.transform().SetParent(nullptr); }},
      {"child made under an inactive object",
       [&] { all.push_back(&GameObject::Create("c", &other.transform())); }},
      {"other on", [&] { other.SetActive(true); }},
  };
  // The changes build on each other, so their order matters: b moved back under a stays inactive
  // because a is still off, and then "a on" turns both on. All objects are compared after each
  // change, including those it did not touch.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    for (const GameObject* go : all) EXPECT_EQ(go->ActiveInHierarchy(), ExpectedActive(*go)) << go->Name();
  }
}

TEST_F(FrameListsTest, ActivationCallbacksSeeTheWholeTreesNewState) {
  // A child's OnEnabled that deactivates its parent stops the activation half way; every flag
  // must already say so when the next callbacks run.
  struct TurnsParentOff : Component {
    // Runs while the parent's own activation is still under way.
    void OnEnabled() override { transform().Parent()->gameObject().SetActive(false); }
  };
  GameObject& root = GameObject::Create("root");
  // The tree is built under an inactive root, so OnEnabled first runs inside SetActive(true)
  // below.
  root.SetActive(false);
  GameObject& child = GameObject::Create("child", &root.transform());
  child.AddComponent<TurnsParentOff>();
  GameObject& grandchild = GameObject::Create("grandchild", &child.transform());
  auto& framed = grandchild.AddComponent<Framed>();
  root.SetActive(true);
  EXPECT_FALSE(root.ActiveSelf());
  for (const GameObject* go : {&root, &child, &grandchild}) EXPECT_FALSE(go->ActiveInHierarchy()) << go->Name();
  EXPECT_FALSE(framed.ActiveAndEnabled());
  Step();
  // The grandchild ended up inactive, so its OnFrame must not run.
  EXPECT_TRUE(log.empty());
}

TEST_F(FrameListsTest, TypeListsFollowEnablingActivationReparentingAndDestruction) {
  GameObject& holder = GameObject::Create("holder");
  GameObject& one = GameObject::Create("one");
  GameObject& two = GameObject::Create("two", &holder.transform());
  GameObject& three = GameObject::Create("three");
  auto& framedOne = one.AddComponent<Framed>();
  two.AddComponent<Quiet>();
  three.AddComponent<Framed>();
  using Names = std::vector<std::string>;
  EXPECT_EQ(NamesOfActive<IMarked>(*app), (Names{"one", "two", "three"}));
  EXPECT_EQ(NamesOfActive<Framed>(*app), (Names{"one", "three"}));

  struct Case {
    const char* what;
    std::function<void()> change;
    Names marked;  // by interface
    Names framed;  // by class
  };
  // A component that comes back takes its old place in creation order: after "holder active" the
  // list is one, two, three again, although one was re-enabled before the other two returned.
  const std::vector<Case> cases = {
      {"one disabled", [&] { framedOne.Enabled(false); }, {"two", "three"}, {"three"}},
      {"holder inactive", [&] { holder.SetActive(false); }, {"three"}, {"three"}},
      {"three under the inactive holder", [&] { three.transform().SetParent(&holder.transform()); }, {}, {}},
      {"one enabled again", [&] { framedOne.Enabled(true); }, {"one"}, {"one"}},
      {"holder active", [&] { holder.SetActive(true); }, {"one", "two", "three"}, {"one", "three"}},
      {"two destroyed now", [&] { engine::DestroyNow(two); }, {"one", "three"}, {"one", "three"}},
      {"a later one", [&] { GameObject::Create("four").AddComponent<Quiet>(); }, {"one", "three", "four"}, {"one", "three"}},
      {"one's component destroyed now", [&] { engine::DestroyNow(framedOne); }, {"three", "four"}, {"three"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(NamesOfActive<IMarked>(*app), c.marked);
    EXPECT_EQ(NamesOfActive<Framed>(*app), c.framed);
    EXPECT_EQ(app->FindAll<Framed>().size(), c.framed.size());
  }
  EXPECT_EQ(app->FindAll<Framed>(true).size(), 1u);  // three only: one's was destroyed
}

TEST_F(FrameListsTest, AWalkSkipsWhatItsVisitsDestroyAndWhatTheyMake) {
  std::vector<GameObject*> objects;
  for (const char* name : {"a", "b", "c"}) {
    objects.push_back(&GameObject::Create(name));
    objects.back()->AddComponent<Quiet>();
  }
  std::vector<std::string> visited;
  // The visit to a destroys b, which is still ahead, and adds d. This walk passes over both, while
  // the next one finds d at the end.
  app->ForEachActive<Quiet>([&](Quiet& q) {
    visited.push_back(q.Name());
    if (q.Name() == "a") {
      engine::DestroyNow(*objects[1]);
      GameObject::Create("d").AddComponent<Quiet>();
    }
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(NamesOfActive<Quiet>(*app), (std::vector<std::string>{"a", "c", "d"}));
}

TEST_F(FrameListsTest, ListsKeepCreationOrderWhenTheComponentListIsCompacted) {
  // Enough dead slots that the end of the frame compacts the list and renumbers every slot.
  std::vector<GameObject*> spares;
  // The 150 spares are created first, so p, q and r sit behind them and have to move when the dead
  // slots go.
  for (int i = 0; i < 150; ++i) spares.push_back(&GameObject::Create("spare"));
  for (GameObject* go : spares) go->AddComponent<Quiet>();
  GameObject::Create("p").AddComponent<Framed>();
  GameObject::Create("q").AddComponent<AfterFramed>();
  GameObject::Create("r").AddComponent<Framed>();
  for (GameObject* go : spares) engine::Destroy(*go);
  Step();
  // Drops what that step logged, including q's OnFirstFrame.
  log.clear();
  // s is added after the compaction and must land behind r.
  GameObject::Create("s").AddComponent<Framed>();
  Step(2);
  // OnFrame runs for all objects before OnAfterFrame runs, so q comes last in each step though it
  // was created between p and r.
  EXPECT_EQ(log, (std::vector<std::string>{"p.OnFrame", "r.OnFrame", "s.OnFrame", "q.OnAfterFrame",  //
                                           "p.OnFrame", "r.OnFrame", "s.OnFrame", "q.OnAfterFrame"}));
  EXPECT_EQ(NamesOfActive<IMarked>(*app), (std::vector<std::string>{"p", "r", "s"}));
}

TEST_F(FrameListsTest, StepsRunOnlyForOverridesAndKeepTheirOrderAcrossTypes) {
  // Instances of a type seen without an override join no list; those with one keep their place
  // in creation order among the other types' components.
  GameObject::Create("a").AddComponent<Framed>();
  GameObject::Create("b").AddComponent<Quiet>();
  GameObject::Create("c").AddComponent<AfterFramed>();
  Step();
  // c was created last, yet its OnFirstFrame precedes a's OnFrame: one step finishes for all
  // objects before the next begins.
  EXPECT_EQ(log, (std::vector<std::string>{"c.OnFirstFrame", "a.OnFrame", "c.OnAfterFrame"}));
  log.clear();
  // d is disabled during the first step and enabled for the second; it must neither add entries
  // nor shift e and f.
  auto& late = GameObject::Create("d").AddComponent<Quiet>();
  late.Enabled(false);
  GameObject::Create("e").AddComponent<AfterFramed>();
  GameObject::Create("f").AddComponent<Framed>();
  Step();
  late.Enabled(true);
  Step();
  // Five entries for the first step and four for the second, as e's OnFirstFrame runs once.
  EXPECT_EQ(log, (std::vector<std::string>{"e.OnFirstFrame", "a.OnFrame", "f.OnFrame", "c.OnAfterFrame",
                                           "e.OnAfterFrame", "a.OnFrame", "f.OnFrame", "c.OnAfterFrame",
                                           "e.OnAfterFrame"}));
}

TEST_F(FrameListsTest, MainCameraFollowsTagsActivationAndDestruction) {
  GameObject& first = GameObject::Create("first");
  first.Tag(engine::Camera::MainTag);
  auto& a = first.AddComponent<engine::Camera>();
  GameObject& second = GameObject::Create("second");
  auto& b = second.AddComponent<engine::Camera>();
  GameObject& shelf = GameObject::Create("shelf");

  struct Case {
    const char* what;
    std::function<void()> change;
    // Null where no enabled, active camera carries the tag.
    engine::Camera* main;
  };
  // Each case continues from the last. When both cameras qualify the earlier created one wins, so
  // a is main again as soon as the shelf becomes active, and with first gone b takes over.
  const std::vector<Case> cases = {
      {"only the first is tagged", [] {}, &a},
      {"second tagged too: the earlier wins", [&] { second.Tag(engine::Camera::MainTag); }, &a},
      {"first untagged", [&] { first.Tag("Untagged"); }, &b},
      {"second disabled", [&] { b.Enabled(false); }, nullptr},
      {"first tagged again", [&] { first.Tag(engine::Camera::MainTag); }, &a},
      {"first put on an inactive shelf", [&] {
         shelf.SetActive(false);
         first.transform().SetParent(&shelf.transform());
       }, nullptr},
      {"second enabled", [&] { b.Enabled(true); }, &b},
      {"shelf active", [&] { shelf.SetActive(true); }, &a},
      {"first destroyed", [&] { engine::DestroyNow(first); }, &b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(engine::Camera::Main(), c.main);
  }
}

}  // namespace
