/*
 * Runs a table of tree changes against four kept values, each bound to its own set of counters.
 * Every row fills the values, makes one change, and compares what still holds with the row's
 * flags. It then refills and forgets the value on the default set.
 */
#include "engine/TreeVersion.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "support/AppFixture.h"

namespace herd::test {
namespace {

using engine::TreeKept;
using engine::TreeVersion;

class TreeKeptTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

enum class Change { Nothing, Death, Reparent, MadeUnderAParent, Attachment, Own };

// What each change of the tree does to a value kept on each set of counters: only the counters
// it names make it stale, and its own counter only with kOwn.
TEST_F(TreeKeptTest, AKeptValueGoesStaleExactlyWhenACounterItNamesMoves) {
  struct Case {
    const char* what;
    Change change;
    bool staleOnDeaths, staleOnReparents, staleOnTree, staleOnReparentsAndOwn;
  };
  const Case cases[] = {
      {"nothing changes", Change::Nothing, false, false, false, false},
      {"an object dies", Change::Death, true, false, true, false},
      {"an object changes parent", Change::Reparent, false, true, true, true},
      {"an object is made under a parent", Change::MadeUnderAParent, false, true, true, true},
      {"a component joins an object", Change::Attachment, false, false, true, false},
      {"the owner's counter moves", Change::Own, false, false, false, true},
  };
  engine::GameObject& root = engine::GameObject::Create("Root");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TreeKept<int, TreeVersion::kDeaths> onDeaths;
    TreeKept<int, TreeVersion::kReparents> onReparents;
    TreeKept<int> onTree;
    TreeKept<int, TreeVersion::kReparents | TreeVersion::kOwn> onReparentsAndOwn;
    uint64_t own = 3;
    int fills = 0;
    // Each fill writes a new number, so a changed value proves that the fill ran again: the first
    // four Gets give 1, 2, 3 and 4.
    auto fill = [&fills](int& value) { value = ++fills; };
    EXPECT_FALSE(onTree.Holds()) << "nothing is kept before the first Get";
    onDeaths.Get(fill);
    onReparents.Get(fill);
    onTree.Get(fill);
    onReparentsAndOwn.Get(fill, own);
    engine::GameObject& scratch = engine::GameObject::Create("Scratch");
    // Making the scratch object may itself move counters, so a second round of Gets brings every
    // value up to date. Without it a value could be stale before the change under test.
    onDeaths.Get(fill);
    onReparents.Get(fill);
    onTree.Get(fill);
    onReparentsAndOwn.Get(fill, own);
    switch (c.change) {
      case Change::Nothing: break;
      case Change::Death: engine::DestroyNow(scratch); break;
      case Change::Reparent: scratch.transform().SetParent(&root.transform()); break;
      case Change::MadeUnderAParent: engine::GameObject::Create("Child", &root.transform()); break;
      case Change::Attachment: scratch.AddComponent<engine::BoxCollider>(); break;
      case Change::Own: ++own; break;
    }
    EXPECT_EQ(!onDeaths.Holds(), c.staleOnDeaths);
    EXPECT_EQ(!onReparents.Holds(), c.staleOnReparents);
    EXPECT_EQ(!onTree.Holds(), c.staleOnTree);
    // The caller passes its own counter here; in the Own row it is now 4, while the last Get saw
    // 3.
    EXPECT_EQ(!onReparentsAndOwn.Holds(own), c.staleOnReparentsAndOwn);
    // A stale value is filled again, a holding one kept.
    const int before = onTree.Value();
    EXPECT_EQ(onTree.Get(fill) != before, c.staleOnTree);
    EXPECT_TRUE(onTree.Holds());
    // Forget must drop a value that still holds, with no counter moving.
    onTree.Forget();
    EXPECT_FALSE(onTree.Holds());
    // In the Death row scratch is already destroyed, so the reference must not be used again.
    if (c.change != Change::Death) engine::DestroyNow(scratch);
    Step();
  }
}

}  // namespace
}  // namespace herd::test
