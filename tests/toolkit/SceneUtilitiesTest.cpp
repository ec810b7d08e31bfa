/*
 * Tests small scene and text helpers: firing triggers on a list of animators, matching layers
 * against a mask, clearing children, finding a point on a line, colouring text and comparing names
 * with numbers in them. Tests that need scene objects run on fixtures that start the app; the rest
 * call the helpers directly. Missing objects must raise NullReferenceError rather than be skipped,
 * while empty lists and childless parents are accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"
#include "toolkit/PelmorExtensions.h"
#include "toolkit/PelmorStringExtensions.h"

namespace {

using engine::GameObject;
using engine::LayerMask;
using Pelmor::PelmorExtensions;
using Pelmor::PelmorStringExtensions;

// --- SetTrigger --------------------------------------------------------------------------------

/// Stands in for an animator: records the triggers it receives.
struct TriggerProbe {
  std::vector<std::string> fired;
  void SetTrigger(std::string_view name) { fired.emplace_back(name); }
  // The # keeps a trigger given by id apart from one given by name, so the records show which
  // overload was called.
  void SetTrigger(int id) { fired.push_back("#" + std::to_string(id)); }
};

TEST(SetTriggerTest, FiresOnEveryAnimatorInOrderAndStopsAtAMissingOne) {
  TriggerProbe a, b, c;
  std::vector<TriggerProbe*> anis{&a, &b};
  PelmorExtensions::SetTrigger(anis, "Walk");
  PelmorExtensions::SetTrigger(anis, 42);
  EXPECT_EQ(a.fired, (std::vector<std::string>{"Walk", "#42"}));
  EXPECT_EQ(b.fired, a.fired);

  std::vector<TriggerProbe*> none;
  EXPECT_NO_THROW(PelmorExtensions::SetTrigger(none, "Walk"));

  std::vector<TriggerProbe*> broken{&a, nullptr, &c};
  // The list isn't checked beforehand, so the throw comes halfway through and triggers already
  // fired are not taken back.
  EXPECT_THROW(PelmorExtensions::SetTrigger(broken, std::string("Run")), engine::NullReferenceError);
  EXPECT_EQ(a.fired.back(), "Run");  // before the gap: fired
  EXPECT_TRUE(c.fired.empty());      // after it: not
}

/// An animator-like component, so that entries can be Refs that go empty.
class AnimatorProbe : public engine::Component {
 public:
  std::vector<std::string> fired;
  void SetTrigger(std::string_view name) { fired.emplace_back(name); }
  void SetTrigger(int id) { fired.push_back("#" + std::to_string(id)); }
};

class SetTriggerRefTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

TEST_F(SetTriggerRefTest, AReferenceToADestroyedAnimatorStopsTheLoop) {
  AnimatorProbe& first = GameObject::Create("first").AddComponent<AnimatorProbe>();
  AnimatorProbe& gone = GameObject::Create("gone").AddComponent<AnimatorProbe>();
  AnimatorProbe& last = GameObject::Create("last").AddComponent<AnimatorProbe>();
  std::vector<engine::Ref<AnimatorProbe>> anis{first, gone, last};
  // With all three alive the whole list is served, so the failure below can be put down to the
  // destroyed entry alone.
  PelmorExtensions::SetTrigger(anis, "Idle A");
  EXPECT_EQ(last.fired, (std::vector<std::string>{"Idle A"}));
  // The vector still has three entries; the middle Ref now counts as empty. The next call
  // therefore reaches first, throws at the second entry and never gets to last.
  engine::DestroyNow(gone.gameObject());
  EXPECT_THROW(PelmorExtensions::SetTrigger(anis, 7), engine::NullReferenceError);
  EXPECT_EQ(first.fired, (std::vector<std::string>{"Idle A", "#7"}));
  EXPECT_EQ(last.fired, (std::vector<std::string>{"Idle A"}));
}

// --- CompareLayer ------------------------------------------------------------------------------

/// A contact record as the physics system reports it: the scene object hit.
struct ContactRecord {
  // Empty by default, which the last check on contacts below relies on.
  engine::Ref<GameObject> gameObject;
};

class SceneUtilitiesTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

TEST_F(SceneUtilitiesTest, CompareLayerTestsTheLayerBitModulo32) {
  const LayerMask onlyEight{1u << 8};
  struct Case {
    int layer;
    bool expected;
  };
  // Layers wrap at 32: 40 - 32 = 8 and 72 - 64 = 8 both hit bit 8. Shifting a 32-bit value by 32
  // or more is undefined in C++, so the layer must be reduced before the shift.
  constexpr Case kCases[] = {{8, true}, {9, false}, {7, false}, {40, true}, {0, false}, {72, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layer);
    EXPECT_EQ(PelmorExtensions::CompareLayer(onlyEight, c.layer), c.expected);
  }
  // The top bit is the edge case: in a signed int it would be the sign, so a test for a result
  // greater than zero would miss it.
  EXPECT_TRUE(PelmorExtensions::CompareLayer(LayerMask{1u << 31}, 31));
  EXPECT_FALSE(PelmorExtensions::CompareLayer(LayerMask{0}, 31));
}

TEST_F(SceneUtilitiesTest, CompareLayerOfAColliderOrAContactUsesItsObjectsLayer) {
  GameObject& animal = GameObject::Create("animal");
  animal.Layer(6);
  const engine::Component& collider = animal.transform();  // any component of the object
  const LayerMask animals = LayerMask::Of(6);
  EXPECT_TRUE(PelmorExtensions::CompareLayer(animals, collider));
  EXPECT_FALSE(PelmorExtensions::CompareLayer(LayerMask::Of(7), collider));
  EXPECT_TRUE(PelmorExtensions::CompareLayer(animals, ContactRecord{engine::Ref<GameObject>(animal)}));

  const engine::Component* missing = nullptr;
  // A missing collider is an error and not a plain "no match", so callers can't take it for an
  // object on another layer. The same goes for a contact without an object.
  EXPECT_THROW(PelmorExtensions::CompareLayer(animals, missing), engine::NullReferenceError);
  EXPECT_THROW(PelmorExtensions::CompareLayer(animals, ContactRecord{}), engine::NullReferenceError);
}

// --- Clear -------------------------------------------------------------------------------------

TEST_F(SceneUtilitiesTest, ClearDestroysEveryDirectChildAfterTheFrame) {
  GameObject& empty = GameObject::Create("empty");
  // The returned reference is the transform passed in, so calls can be chained even when there was
  // nothing to clear.
  EXPECT_EQ(&PelmorExtensions::Clear(empty.transform()), &empty.transform());
  EXPECT_EQ(empty.transform().ChildCount(), 0u);

  GameObject& parent = GameObject::Create("parent");
  std::vector<engine::Ref<GameObject>> children;
  for (const char* name : {"a", "b", "c"}) children.emplace_back(GameObject::Create(name, &parent.transform()));
  // Not a direct child of parent, so it has to disappear along with "a".
  engine::Ref<GameObject> grandchild(GameObject::Create("a1", &children[0]->transform()));
  EXPECT_EQ(&PelmorExtensions::Clear(parent.transform()), &parent.transform());
  for (auto& child : children) EXPECT_TRUE(child);  // still there until the end of the frame
  // Clear only marks the children; running a frame carries out the destruction. Code that counts
  // children straight after Clear may still see them.
  Step();
  for (auto& child : children) EXPECT_FALSE(child);
  EXPECT_FALSE(grandchild);
  EXPECT_EQ(parent.transform().ChildCount(), 0u);
  EXPECT_TRUE(engine::Ref<GameObject>(parent));
}

// --- GetBetweenPoint ---------------------------------------------------------------------------

TEST(GetBetweenPointTest, PointsAlongTheSegmentAndBeyond) {
  const glm::vec3 start(1, 2, 3);
  const glm::vec3 end(3, 2, -1);
  struct Case {
    float percent;
    glm::vec3 expected;
  };
  // The percent is a fraction of the way and isn't clamped. From start to end is (2, 0, -4), so
  // 0.25 adds (0.5, 0, -1) and gives (1.5, 2, 2), while 2 goes a full length past the end and -1
  // the same distance behind the start.
  const Case kCases[] = {
      {0.5f, {2, 2, 1}}, {0, start}, {1, end}, {2, {5, 2, -5}}, {-1, {-1, 2, 7}}, {0.25f, {1.5f, 2, 2}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.percent);
    const glm::vec3 p = PelmorExtensions::GetBetweenPoint(start, end, c.percent);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
  }
  EXPECT_EQ(PelmorExtensions::GetBetweenPoint(start, end), PelmorExtensions::GetBetweenPoint(start, end, 0.5f));
  // Equal (or nearly equal) ends: the start, whatever the percent.
  for (float percent : {0.0f, 0.5f, 7.0f, -3.0f}) {
    EXPECT_EQ(PelmorExtensions::GetBetweenPoint(start, start, percent), start);
    // The ends are 0.000005 apart, and start must come back exactly. Plain interpolation with
    // percent 7 would shift z by about 0.000035 and fail this comparison.
    EXPECT_EQ(PelmorExtensions::GetBetweenPoint(start, start + glm::vec3(0, 0, 5e-6f), percent), start);
  }
}

// --- AddColor ----------------------------------------------------------------------------------

TEST(AddColorTest, WrapsTheTextInAnUpperCaseHexTag) {
  struct Case {
    glm::vec4 color;
    const char* text;
    const char* expected;
  };
  // Each of red, green and blue is clamped to 0..1, multiplied by 255, rounded with halves going
  // to the even number and written as two hex digits. The step must stay in single precision: in
  // double, 0.3f x 255 lands just above 76.5 and would give 77 (4D) instead of 76 (4C).
  const Case kCases[] = {
      {{0, 1, 0, 1}, "True", "<color=#00FF00>True</color>"},
      {{0.5f, 0, 0, 1}, "x", "<color=#800000>x</color>"},        // 127.5 ties to even: 128
      // In single precision 0.3, 0.1 and 0.7 times 255 are 76.5, 25.5 and 178.5: 76, 26, 178.
      {{0.3f, 0.1f, 0.7f, 1}, "t", "<color=#4C1AB2>t</color>"},
      {{0, 1, 1, 0}, "Daze", "<color=#00FFFF>Daze</color>"},     // alpha ignored
      {{2, -1, 0.2f, 1}, "c", "<color=#FF0033>c</color>"},       // clamped; 51 = 0x33
      {{1, 0, 1, 1}, "", "<color=#FF00FF></color>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(PelmorStringExtensions::AddColor(c.text, c.color), c.expected);
  }
}

// --- NaturalLess -------------------------------------------------------------------------------

TEST(NaturalLessTest, NumbersInsideTextCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool less;  // a before b
  };
  // Runs of digits compare by value and the rest by characters. "x007" comes before "x10" because
  // 7 < 10, although it has more digits. The 20 and 21 digit numbers would overflow an integer, so
  // they can't be parsed into one; without leading zeros, the longer run is the larger number.
  const Case kCases[] = {
      {"Level 2", "Level 10", true},
      {"Level 10", "Level 2", false},
      {"Level 9", "Level 9", false},
      {"Level 1", "Level 1a", true},
      {"Level 1a", "Level 2", true},
      {"a/Level 3.json", "b/Level 1.json", true},    // folders first
      {"x01", "x1", true},                           // equal numbers: then by bytes, so the order is total
      {"x1", "x01", false},
      {"x007", "x10", true},
      {"x99999999999999999999", "x100000000000000000000", true},  // longer than any integer type
      {"Level", "Level 1", true},
      {"", "a", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " < " + c.b);
    // Equal names must give false, and a swapped pair of different names the opposite answer,
    // since std::sort needs a strict order.
    EXPECT_EQ(PelmorStringExtensions::NaturalLess(c.a, c.b), c.less);
  }
}

}  // namespace
