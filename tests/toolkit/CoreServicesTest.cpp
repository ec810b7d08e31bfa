/*
 * Exercises three shared services of the toolkit: singleton components, the static event hub and
 * the process-wide variable store. Component types declared first are registered by name so scene
 * JSON can place them; the fixture lists one scene, index 0, which a test writes before loading
 * it. Tests start the app, build objects or load that scene, then step frames, because deferred
 * destruction, deferred loads and first-frame subscriptions take effect only as frames pass. Scene
 * listeners report through a file-level pointer into the fixture's log. The variable store tests
 * need no app and keep to keys beginning with gv.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"
#include "toolkit/EventManager.h"
#include "toolkit/GlobalVariables.h"
#include "toolkit/Singleton.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Ref;
using Pelmor::EventManager;

class SceneSingleton : public Singleton<SceneSingleton> {};
// This base also moves the owning object into the persistent scene, which is what lets it outlive
// a scene load.
class KeptSingleton : public SingletonDontDestroy<KeptSingleton> {};

/// Overrides the creation step and chains to the base, as a deriving type must.
class CountingSingleton : public Singleton<CountingSingleton> {
 public:
  // Counts finished creation steps, so a test can tell one run from none or two.
  int creations = 0;

 protected:
  void OnCreate() override {
    Singleton<CountingSingleton>::OnCreate();
    ++creations;
  }
};

/// Reads SceneSingleton::Instance from its own creation step, before the singleton that follows
/// it on the same object has run its own.
class EarlyInstanceReader : public Component {
 public:
  Ref<SceneSingleton> seen;

 protected:
  void OnCreate() override { seen = SceneSingleton::Instance(); }
};

// Points at the running test's log and is null between tests, so a listener the static hub still
// holds then has nothing to write to.
std::vector<std::string>* heard = nullptr;

/// Listens to the hub from its first frame, as the game's components do, and never unsubscribes.
class HubListener : public Component {
 public:
  std::string label;
  static void Describe(engine::FieldList<HubListener>& f) { f.Field("label", &HubListener::label); }

 protected:
  // Subscribing waits for the first frame, so a test has to step after loading before a raise
  // reaches this component.
  void OnFirstFrame() override {
    // The component goes in as owner beside the lambda. The lambda keeps a bare this, so it
    // depends on the hub skipping it once that owner is destroyed.
    EventManager::EnemyDeath.AddListener(*this, [this](EventManager::TransformRef t) {
      // A null transform is an accepted argument and is written as none: label second gives
      // second:none.
      if (heard) heard->push_back(label + ":" + (t ? t->gameObject().Name() : std::string("none")));
    });
  }
};

// Registration ties the type name to the class, which the type entries in scene JSON rely on.
// CountingSingleton is not registered here and is added from code only.
HERD_REGISTER_COMPONENT(SceneSingleton);
HERD_REGISTER_COMPONENT(KeptSingleton);
HERD_REGISTER_COMPONENT(EarlyInstanceReader);
HERD_REGISTER_COMPONENT(HubListener);

class CoreServicesTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    heard = &log;
    // The single entry gives scenes/a.json index 0, the number passed to LoadScene and
    // LoadSceneNow.
    content.Write("build.json", R"({"scenes": ["scenes/a.json"]})");
  }
  // The pointer is cleared last, so it stays valid for a listener that runs while the base tears
  // the app down.
  void TearDown() override {
    AppTest::TearDown();
    heard = nullptr;
  }

  template <class T>
  size_t LiveCount() const {
    return app->FindAll<T>(true).size();
  }
  // Looks at root objects only; a match nested under a parent is not counted.
  size_t ObjectsNamed(const std::string& name) const {
    size_t n = 0;
    // Both scenes are searched because a kept singleton sits in the persistent one. The Scene
    // alias may stand further down, since member bodies see the whole class.
    for (Scene* scene : {&app->ActiveScene(), &app->PersistentScene()})
      for (GameObject* root : scene->Roots())
        if (root->Name() == name) ++n;
    return n;
  }
  using Scene = engine::Scene;

  std::vector<std::string> log;
};

TEST_F(CoreServicesTest, InstanceCreatesOneObjectNamedAfterTheType) {
  StartApp();
  SceneSingleton& first = SceneSingleton::Instance();
  EXPECT_EQ(first.gameObject().Name(), "SceneSingleton");
  EXPECT_EQ(&SceneSingleton::Instance(), &first);
  EXPECT_EQ(ObjectsNamed("SceneSingleton"), 1u);
  EXPECT_EQ(first.gameObject().GetComponents<SceneSingleton>().size(), 1u);
  // A frame carries out pending destruction. Had the creation step taken this component for a
  // duplicate, the Ref below would now be null.
  Step();
  EXPECT_TRUE(Ref<SceneSingleton>(first));  // its own creation step kept it
}

TEST_F(CoreServicesTest, InstanceFindsTheComponentAlreadyInTheScene) {
  StartApp();
  GameObject& holder = GameObject::Create("holder");
  // Not registered yet: the creation step is skipped while the object is inactive.
  holder.SetActive(false);
  CountingSingleton& placed = holder.AddComponent<CountingSingleton>();
  // Activation runs the postponed creation step, which registers the placed component. Instance
  // then has no reason to build an object of its own, hence zero objects of that name and exactly
  // one creation.
  holder.SetActive(true);
  EXPECT_EQ(&CountingSingleton::Instance(), &placed);
  EXPECT_EQ(ObjectsNamed("CountingSingleton"), 0u);
  EXPECT_EQ(placed.creations, 1);
}

TEST_F(CoreServicesTest, ADuplicateDestroysItsWholeObject) {
  StartApp();
  GameObject& a = GameObject::Create("a");
  SceneSingleton& first = a.AddComponent<SceneSingleton>();
  GameObject& b = GameObject::Create("b");
  GameObject& bChild = GameObject::Create("bChild", &b.transform());
  b.AddComponent<SceneSingleton>();
  // Refs are taken before the frame ends because the plain references dangle once the objects are
  // gone; a Ref turns null instead.
  Ref<GameObject> bRef(b), childRef(bChild);
  EXPECT_TRUE(bRef);  // destruction waits for the end of the frame
  Step();
  EXPECT_FALSE(bRef);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(&SceneSingleton::Instance(), &first);
  EXPECT_EQ(LiveCount<SceneSingleton>(), 1u);
}

TEST_F(CoreServicesTest, ASingletonLookedUpBeforeItsCreationStepStaysTheInstance) {
  // The order in the components array matters: the reader's creation step runs first and asks for
  // Instance while the singleton beside it has not registered. The lookup has to find that
  // component, and its later creation step must not see itself as a duplicate.
  content.Write("scenes/a.json", R"({"name": "A", "objects": [
    {"name": "pair", "components": [{"type": "EarlyInstanceReader"}, {"type": "SceneSingleton"}]}]})");
  StartApp();
  app->LoadSceneNow(0);
  Step();
  GameObject* pair = app->ActiveScene().Find("pair");
  ASSERT_NE(pair, nullptr);
  SceneSingleton* own = pair->GetComponent<SceneSingleton>();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(&SceneSingleton::Instance(), own);
  EXPECT_EQ(LiveCount<SceneSingleton>(), 1u);
  EXPECT_EQ(pair->GetComponent<EarlyInstanceReader>()->seen.Get(), own);
}

TEST_F(CoreServicesTest, TheNextScenesSingletonRegistersOverTheStaleOne) {
  content.Write("scenes/a.json", R"({"name": "A", "objects": [
    {"name": "manager", "components": [{"type": "SceneSingleton"}]}]})");
  StartApp();
  app->LoadSceneNow(0);
  Ref<SceneSingleton> before(SceneSingleton::Instance());
  // Unlike LoadSceneNow, this load waits for the end of the frame, so the old scene and its
  // singleton last until the Step below.
  app->LoadScene(0);
  Step();
  EXPECT_FALSE(before);
  GameObject* manager = app->ActiveScene().Find("manager");
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(&SceneSingleton::Instance(), manager->GetComponent<SceneSingleton>());
  // A wrongly detected duplicate would still be present right after the load, so one more frame is
  // needed before its survival proves anything.
  Step();
  EXPECT_NE(app->ActiveScene().Find("manager"), nullptr);  // not taken for a duplicate
}

TEST_F(CoreServicesTest, AKeptSingletonSurvivesLoadsAndItsNewCopyGoes) {
  content.Write("scenes/a.json", R"({"name": "A", "objects": [
    {"name": "keeper", "components": [{"type": "KeptSingleton"}]}]})");
  StartApp();
  app->LoadSceneNow(0);
  Ref<KeptSingleton> kept(KeptSingleton::Instance());
  // The object has left the scene it was loaded with, so replacing that scene does not take it
  // along.
  EXPECT_EQ(&kept->gameObject().scene(), &app->PersistentScene());
  app->LoadScene(0);
  Step();  // the load at the end of this frame places a new copy
  Step();  // whose object is destroyed at the end of the next
  EXPECT_TRUE(kept);
  EXPECT_EQ(&KeptSingleton::Instance(), kept.Get());
  EXPECT_EQ(LiveCount<KeptSingleton>(), 1u);
  EXPECT_EQ(app->ActiveScene().Find("keeper"), nullptr);
}

TEST_F(CoreServicesTest, HubSkipsListenersOfComponentsGoneWithTheirScene) {
  content.Write("scenes/a.json", R"({"name": "A", "objects": [
    {"name": "first", "components": [{"type": "HubListener", "fields": {"label": "first"}}]},
    {"name": "second", "components": [{"type": "HubListener", "fields": {"label": "second"}}]}]})");
  StartApp();
  app->LoadSceneNow(0);
  Step();
  GameObject& animal = GameObject::Create("cow");
  EventManager::EnemyDeath.Raise(animal.transform());
  EXPECT_EQ(log, (std::vector<std::string>{"first:cow", "second:cow"}));

  log.clear();
  app->LoadScene(0);
  // Two frames are needed: the first ends with the load, the second is the new listeners' first
  // frame, in which they subscribe.
  Step(2);
  GameObject& other = GameObject::Create("pig");
  EXPECT_NO_THROW(EventManager::EnemyDeath.Raise(other.transform()));
  // Only the new scene's two listeners: the earlier ones are still held, and skipped.
  EXPECT_EQ(log, (std::vector<std::string>{"first:pig", "second:pig"}));
  EventManager::EnemyDeath.Raise(nullptr);
  EXPECT_EQ(log.back(), "second:none");
}

TEST_F(CoreServicesTest, AThrowingListenerStopsTheRaiseAndReachesTheRaiser) {
  StartApp();
  GameObject& owner = GameObject::Create("owner");
  // The singleton serves only as an owner for the listeners; its own behaviour plays no part.
  Component& c = owner.AddComponent<SceneSingleton>();
  std::vector<std::string> calls;
  EventManager::PlayerType.AddListener(c, [&](EventManager::TransformRef, const std::string& s) { calls.push_back("a" + s); });
  EventManager::PlayerType.AddListener(c, [&](EventManager::TransformRef, const std::string&) {
    throw std::runtime_error("listener failed");
  });
  EventManager::PlayerType.AddListener(c, [&](EventManager::TransformRef, const std::string& s) { calls.push_back("c" + s); });
  // The first listener adds a!, the second throws, and the third never gets to add c!. The hub
  // lets the exception through to the caller.
  EXPECT_THROW(EventManager::PlayerType.Raise(owner.transform(), "!"), std::runtime_error);
  EXPECT_EQ(calls, std::vector<std::string>{"a!"});
  DestroyNow(owner);  // the listeners go quiet with their owner
  EXPECT_NO_THROW(EventManager::PlayerType.Raise(nullptr, "?"));
  EXPECT_EQ(calls, std::vector<std::string>{"a!"});
}

TEST_F(CoreServicesTest, HubCallsListenersInAddingOrder) {
  StartApp();
  GameObject& owner = GameObject::Create("owner");
  Component& c = owner.AddComponent<SceneSingleton>();
  std::string order;
  // Each lambda copies its letter; a reference to the loop variable would dangle by the time of
  // the raise. True then yields xyz and false yields three dashes.
  for (char tag : std::string("xyz"))
    EventManager::GameType.AddListener(c, [&order, tag](bool play) { order += play ? tag : '-'; });
  EventManager::GameType.Raise(true);
  EventManager::GameType.Raise(false);
  EXPECT_EQ(order, "xyz---");
}

TEST(GlobalVariables, AbsentKeysAndNoneReadTheDefault) {
  EXPECT_EQ(GlobalVariables::Get<int>("gv.absent"), 0);
  EXPECT_EQ(GlobalVariables::Get<std::string>("gv.absent"), "");
  EXPECT_EQ(GlobalVariables::Get<GameObject*>("gv.absent"), nullptr);
  // An empty value still occupies its key: reading gives the type's default, yet the key is
  // counted below.
  GlobalVariables::Set("gv.none", std::any());
  EXPECT_EQ(GlobalVariables::Get<int>("gv.none"), 0);
  EXPECT_EQ(GlobalVariables::GetAll().count("gv.none"), 1u);
}

TEST(GlobalVariables, TheLaterSetWinsAndTypesAreKept) {
  GlobalVariables::Set("gv.score", 3);
  GlobalVariables::Set("gv.score", 8);
  EXPECT_EQ(GlobalVariables::Get<int>("gv.score"), 8);
  // Reads need the exact stored type. The value went in as int, so even long is refused rather
  // than converted.
  EXPECT_THROW(GlobalVariables::Get<long>("gv.score"), engine::InvalidCastError);
  EXPECT_THROW(GlobalVariables::Get<std::string>("gv.score"), engine::InvalidCastError);
  // The literal is read back as std::string, so Set has to store text as a string and not as a
  // character pointer.
  GlobalVariables::Set("gv.name", "herd");
  EXPECT_EQ(GlobalVariables::Get<std::string>("gv.name"), "herd");
  EXPECT_EQ(&GlobalVariables::GetAll(), &GlobalVariables::VariablesDictionary());
  EXPECT_EQ(std::any_cast<int>(GlobalVariables::GetAll().at("gv.score")), 8);
}

TEST(GlobalVariables, ConcurrentWritersAreSerialised) {
  constexpr int kThreads = 4, kKeys = 250;
  std::vector<std::thread> threads;
  // Four threads write 250 keys each, 1000 in all, with no key shared. What they contend for is
  // the dictionary itself, which grows while others read it.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int k = 0; k < kKeys; ++k) {
        const std::string key = "gv.t" + std::to_string(t) + "." + std::to_string(k);
        GlobalVariables::Set(key, k);
        EXPECT_EQ(GlobalVariables::Get<int>(key), k);
      }
    });
  // Joining first means the sample below, five keys per thread, checks what remained after all
  // writers finished.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeys; k += 50)
      EXPECT_EQ(GlobalVariables::Get<int>("gv.t" + std::to_string(t) + "." + std::to_string(k)), k);
}

}  // namespace
