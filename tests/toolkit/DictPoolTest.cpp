/*
 * Checks an object pool that hands out copies of templates with Create and takes them back with
 * Destroy. Copies are grouped by a tag, normally the template's name: handed-back copies wait in a
 * first-in, first-out queue per tag, and copies created with the tracking flag are also listed as
 * in use. The fixture starts the app, places one pool and loads two templates; the probe component
 * on the cow template journals the pool's callbacks along with the copy's visibility at that
 * moment. Tests compare object addresses, queue lengths and that journal to tell a reused copy
 * from a new one.
 */
#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"
#include "toolkit/DictPool.h"
#include "toolkit/IEasyPool.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Pelmor::DictPool;

// Set only while a test runs; the probe stays silent when it is null.
std::vector<std::string>* poolJournal = nullptr;

/// Records the pool's calls as "<name>#<id>.<call>(<shown or hidden>)".
class PoolProbe : public engine::Component, public Pelmor::IEasyPool {
 public:
  void OnOjbectUsing() override { Note("Using"); }
  void OnOjbectRecycle() override { Note("Recycle"); }

 private:
  // An entry is the call plus the copy's own active flag at that instant, such as Using(shown).
  // This is what exposes whether the pool calls back before or after it changes visibility.
  void Note(const char* call) {
    if (poolJournal)
      poolJournal->push_back(std::string(call) + (gameObject().ActiveSelf() ? "(shown)" : "(hidden)"));
  }
};
HERD_REGISTER_COMPONENT(PoolProbe);

using Journal = std::vector<std::string>;

class DictPoolTest : public herd::test::AppTest {
 protected:
  // Content is written before the app starts, and the pool is made after it. Both cow files carry
  // the name Cow under different paths, and only the first has a probe; the rock has none, so it
  // leaves no journal entries.
  void SetUp() override {
    AppTest::SetUp();
    poolJournal = &calls;
    content.Write("templates/cow.json", R"({"name": "Cow", "transform": {"position": [1, 2, 3]},
        "components": [{"type": "PoolProbe"}]})");
    content.Write("other/cow.json", R"({"name": "Cow"})");
    content.Write("templates/rock.json", R"({"name": "Rock"})");
    StartApp();
    GameObject& go = GameObject::Create("Pool");
    // With the pool at y -50, a copy that kept its local placement when moved under it would
    // visibly change its world position.
    go.transform().Position({0, -50, 0});
    pool = &go.AddComponent<DictPool>();
    cow = Template("templates/cow.json");
    rock = Template("templates/rock.json");
  }
  void TearDown() override {
    AppTest::TearDown();
    poolJournal = nullptr;
  }

  static engine::TemplateRef Template(const std::string& path) {
    return engine::TemplateRef{path, engine::Content::Template(path)};
  }
  // Uses find rather than indexing, so asking about a tag does not create a queue for it; an
  // unknown tag counts as 0.
  size_t Queued(const std::string& tag) const {
    auto it = pool->recycle.find(tag);
    return it == pool->recycle.end() ? 0 : it->second.Count();
  }

  DictPool* pool = nullptr;
  engine::TemplateRef cow;
  engine::TemplateRef rock;
  Journal calls;
};

TEST_F(DictPoolTest, CreatingIsTheLastPoolCreatedWithEmptyCollections) {
  EXPECT_EQ(DictPool::instance.Get(), pool);
  EXPECT_TRUE(pool->inUsing.empty());
  EXPECT_TRUE(pool->recycle.empty());
  EXPECT_TRUE(pool->pools.empty());
  engine::DestroyNow(pool->gameObject());
  // The static reference follows the object's lifetime and reads as null once the pool is
  // destroyed.
  EXPECT_FALSE(DictPool::instance);
}

TEST_F(DictPoolTest, FirstHandOutInstantiatesNamesAfterTheTagAndShowsAsAsked) {
  // Neither copy is handed back, so the second pass finds an empty queue and instantiates again.
  for (bool active : {true, false}) {
    SCOPED_TRACE(active);
    calls.clear();
    GameObject& copy = pool->Create(cow, nullptr, false, active);
    EXPECT_EQ(copy.Name(), "Cow");
    EXPECT_EQ(copy.ActiveSelf(), active);
    EXPECT_EQ(calls, (Journal{"Using(shown)"}));  // before the copy is hidden as asked
    EXPECT_EQ(copy.transform().Parent(), nullptr);
    EXPECT_EQ(copy.transform().Position(), glm::vec3(1, 2, 3));
  }
}

TEST_F(DictPoolTest, HandedBackCopyIsReusedWithOneRecycleInBetween) {
  GameObject& first = pool->Create(cow, nullptr, false, true);
  pool->Destroy(first, false, false);
  EXPECT_FALSE(first.ActiveSelf());
  EXPECT_EQ(Queued("Cow"), 1u);
  GameObject& second = pool->Create(cow, nullptr, false, true);
  EXPECT_EQ(&second, &first);
  EXPECT_TRUE(second.ActiveSelf());
  EXPECT_EQ(Queued("Cow"), 0u);
  // Hand-back hides the copy before its Recycle call, and reuse makes the Using call before
  // showing it. A newly made copy is already shown when it gets Using.
  EXPECT_EQ(calls, (Journal{"Using(shown)", "Recycle(hidden)", "Using(hidden)"}));
}

TEST_F(DictPoolTest, ReuseIsFirstInFirstOut) {
  GameObject& a = pool->Create(cow, nullptr, false, true);
  GameObject& b = pool->Create(cow, nullptr, false, true);
  pool->Destroy(a, false, false);
  pool->Destroy(b, false, false);
  // The copy handed back first comes out first; a stack would return b here.
  EXPECT_EQ(&pool->Create(cow, nullptr, false, true), &a);
  EXPECT_EQ(&pool->Create(cow, nullptr, false, true), &b);
}

TEST_F(DictPoolTest, HandingBackTwiceQueuesOnceAndRecyclesOnce) {
  GameObject& a = pool->Create(cow, nullptr, false, true);
  calls.clear();
  pool->Destroy(a, false, false);
  // The copy is shown again from outside while it still waits in the queue. The second hand-back
  // must hide it once more without a second entry, or two later callers would receive the same
  // object.
  a.SetActive(true);
  pool->Destroy(a, true, false);
  EXPECT_EQ(Queued("Cow"), 1u);
  EXPECT_EQ(calls, (Journal{"Recycle(hidden)"}));
  EXPECT_FALSE(a.ActiveSelf());
  EXPECT_EQ(a.transform().Parent(), &pool->transform());  // the second hand-back still moves it
}

TEST_F(DictPoolTest, ParentsOfNewAndReusedCopies) {
  GameObject& pen = GameObject::Create("Pen");
  pen.transform().Position({10, 0, 0});
  // A new copy takes the template's local placement under the parent.
  GameObject& a = pool->Create(cow, pen.transform(), false, true);
  EXPECT_EQ(a.transform().Parent(), &pen.transform());
  // The template's local (1, 2, 3) under a pen at (10, 0, 0) gives world (11, 2, 3).
  EXPECT_EQ(a.transform().Position(), glm::vec3(11, 2, 3));
  // Handed back with move: parked under the pool, world placement kept.
  pool->Destroy(a, true, false);
  EXPECT_EQ(a.transform().Parent(), &pool->transform());
  EXPECT_EQ(a.transform().Position(), glm::vec3(11, 2, 3));
  // Reused without a parent: stays where it is.
  EXPECT_EQ(&pool->Create(cow, nullptr, false, true), &a);
  EXPECT_EQ(a.transform().Parent(), &pool->transform());
  // Reused with a parent: moves under it, world placement kept.
  pool->Destroy(a, false, false);
  GameObject& field = GameObject::Create("Field");
  field.transform().Position({0, 0, 5});
  pool->Create(cow, field.transform(), false, true);
  EXPECT_EQ(a.transform().Parent(), &field.transform());
  // Under the pool the local position was (11, 52, 3). Carrying that over to a field at z 5 would
  // give (11, 52, 8), so the unchanged world position shows the local one was recomputed.
  EXPECT_EQ(a.transform().Position(), glm::vec3(11, 2, 3));
}

TEST_F(DictPoolTest, ADestroyedParentCountsAsNone) {
  GameObject& pen = GameObject::Create("Pen");
  // The Ref is taken while the pen lives and becomes null with it; Create then treats it like no
  // parent, and the copy is a root.
  Ref<engine::Transform> gone(pen.transform());
  engine::DestroyNow(pen);
  GameObject& a = pool->Create(cow, gone, false, true);
  EXPECT_EQ(a.transform().Parent(), nullptr);
}

TEST_F(DictPoolTest, AQueuedCopyDestroyedMeanwhileIsDroppedForAFreshOne) {
  GameObject& a = pool->Create(cow, nullptr, false, true);
  // The id is saved up front because the object is about to go, and its address may be used again
  // by the new copy, so comparing pointers would prove nothing.
  const uint64_t oldId = a.InstanceId();
  pool->Destroy(a, false, false);
  engine::DestroyNow(a);
  GameObject& fresh = pool->Create(cow, nullptr, false, true);
  EXPECT_NE(fresh.InstanceId(), oldId);
  EXPECT_TRUE(fresh.Alive());
  EXPECT_EQ(Queued("Cow"), 0u);
}

TEST_F(DictPoolTest, TemplatesOfTheSameNameShareOneQueue) {
  GameObject& a = pool->Create(cow, nullptr, false, true);
  pool->Destroy(a, false, false);
  // The tag comes from the template's name and not its path, so this request is served with a copy
  // made from the other file.
  GameObject& b = pool->Create(Template("other/cow.json"), nullptr, false, true);
  EXPECT_EQ(&b, &a);
}

TEST_F(DictPoolTest, ARenamedCopyIsQueuedUnderItsNewName) {
  GameObject& a = pool->Create(cow, nullptr, false, true);
  a.Name("Rock");
  // Hand-back takes the tag from the copy's current name. Renaming a handed-out copy therefore
  // moves it to another queue, and a request for a rock receives what began as a cow.
  pool->Destroy(a, false, false);
  EXPECT_EQ(Queued("Cow"), 0u);
  EXPECT_EQ(Queued("Rock"), 1u);
  GameObject& b = pool->Create(rock, nullptr, false, true);
  EXPECT_EQ(&b, &a);
}

TEST_F(DictPoolTest, APoolRecordGivesItsTag) {
  // A record pairs a tag with a template and overrides the template's own name: the copy is called
  // Herd and is listed and queued under Herd.
  pool->pools.push_back(DictPool::Pool{"Herd", cow});
  GameObject& a = pool->Create(cow, nullptr, true, true);
  EXPECT_EQ(a.Name(), "Herd");
  EXPECT_EQ(pool->inUsing.at("Herd").size(), 1u);
  pool->Destroy(a, false, true);
  EXPECT_EQ(Queued("Herd"), 1u);
}

TEST_F(DictPoolTest, InUseListsFollowHandOutsAndHandBacksWithTheFlag) {
  GameObject& a = pool->Create(cow, nullptr, true, true);
  GameObject& b = pool->Create(cow, nullptr, true, true);
  // Made without the flag, so this third copy stays out of the list checked below.
  pool->Create(cow, nullptr, false, true);
  // Bound by reference on purpose of the later checks: the size falls from 2 to 1 after the
  // hand-back without asking again.
  auto& list = pool->InUsing(cow);
  EXPECT_EQ(&list, &pool->InUsing(a));  // the pool's own list, by template or by copy
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Get(), &a);
  EXPECT_EQ(list[1].Get(), &b);
  pool->Destroy(a, false, true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Get(), &b);
  EXPECT_TRUE(pool->InUsing(rock).empty());
  // Merely asking for a tag's list adds an empty entry to the map.
  EXPECT_EQ(pool->inUsing.count("Rock"), 1u);  // created when asked for
}

TEST_F(DictPoolTest, HandingBackWithTheFlagACopyNotInUseRemovesNothingAndStillQueuesIt) {
  GameObject& a = pool->Create(cow, nullptr, true, true);
  GameObject& b = pool->Create(cow, nullptr, true, true);
  GameObject& loose = pool->Create(cow, nullptr, false, true);
  calls.clear();
  // The flag asks for removal from the in-use list, where this copy is not found. The two listed
  // copies must stay, while hiding, moving, queueing and the callback go ahead as usual.
  pool->Destroy(loose, true, true);
  auto& list = pool->InUsing(cow);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Get(), &a);
  EXPECT_EQ(list[1].Get(), &b);
  EXPECT_FALSE(loose.ActiveSelf());
  EXPECT_EQ(loose.transform().Parent(), &pool->transform());
  EXPECT_EQ(Queued("Cow"), 1u);
  EXPECT_EQ(calls, (Journal{"Recycle(hidden)"}));
}

TEST_F(DictPoolTest, HandingBackThePoolsOwnInUseListTakesBackEveryCopy) {
  GameObject& a = pool->Create(cow, nullptr, true, true);
  GameObject& b = pool->Create(cow, nullptr, true, true);
  GameObject& c = pool->Create(cow, nullptr, true, true);
  // The argument is the very list that each hand-back shrinks. Walking it by index while erasing
  // would take a and c but skip b; all three have to be queued, in list order.
  pool->Destroy(pool->InUsing(cow), false, true);
  EXPECT_TRUE(pool->InUsing(cow).empty());
  EXPECT_EQ(Queued("Cow"), 3u);
  for (GameObject* go : {&a, &b, &c}) EXPECT_FALSE(go->ActiveSelf());
  EXPECT_EQ(&pool->Create(cow, nullptr, false, true), &a);
  EXPECT_EQ(&pool->Create(cow, nullptr, false, true), &b);
  EXPECT_EQ(&pool->Create(cow, nullptr, false, true), &c);
}

TEST_F(DictPoolTest, TheListFormSkipsCopiesDestroyedMeanwhile) {
  GameObject& a = pool->Create(cow, nullptr, false, true);
  GameObject& b = pool->Create(cow, nullptr, false, true);
  std::vector<Ref<GameObject>> mine = {a, b};
  engine::DestroyNow(a);
  // In the list form a destroyed entry is passed over, leaving one queued copy, whereas handing
  // back a single destroyed copy throws.
  pool->Destroy(mine, false, false);
  EXPECT_EQ(Queued("Cow"), 1u);
  EXPECT_FALSE(b.ActiveSelf());
}

TEST_F(DictPoolTest, MissingTemplateOrDestroyedCopyIsANullReference) {
  EXPECT_THROW(pool->Create(engine::TemplateRef{}, nullptr, false, true), engine::NullReferenceError);
  GameObject& a = pool->Create(cow, nullptr, false, true);
  Ref<GameObject> gone(a);
  engine::DestroyNow(a);
  EXPECT_THROW(pool->Destroy(gone, false, false), engine::NullReferenceError);
}

TEST_F(DictPoolTest, QueuesGrowPastTheirFirstSlotsInOrder) {
  std::vector<GameObject*> copies;
  // All eleven are created before any is handed back, so they are eleven distinct objects.
  for (int i = 0; i < 11; ++i) copies.push_back(&pool->Create(cow, nullptr, false, true));
  // Hand back and out in an interleaved rhythm so the ring wraps before it grows.
  for (int i = 0; i < 3; ++i) pool->Destroy(*copies[size_t(i)], false, false);
  EXPECT_EQ(&pool->Create(cow, nullptr, false, true), copies[0]);
  // Three in and one out left copies 1 and 2 queued; these eight make ten. They must come out as 1
  // to 10, even though the storage was wrapped and enlarged in between.
  for (int i = 3; i < 11; ++i) pool->Destroy(*copies[size_t(i)], false, false);
  const std::vector<GameObject*> expected = {copies[1], copies[2], copies[3], copies[4], copies[5],
                                             copies[6], copies[7], copies[8], copies[9], copies[10]};
  for (GameObject* go : expected) EXPECT_EQ(&pool->Create(cow, nullptr, false, true), go);
}

}  // namespace
