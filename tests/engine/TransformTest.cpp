/*
 * Checks the placement of objects in a parent and child tree: world values derived through
 * parents, reparenting, lookup by path, Euler angles and direction vectors. Most results are
 * compared with a small tolerance. Where a shortcut must give the same value as the full
 * calculation, such as skipping identity parents or turning about one axis, the comparison is
 * exact. The fixture starts an application first, since the objects are created in its scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/epsilon.hpp>
#include <limits>

#include "engine/Transform.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;

// Compares each component by absolute difference, so one that is off by eps or more is enough to
// fail.
bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

class TransformTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

TEST_F(TransformTest, ChildWorldPositionFollowsParentRotationAndScale) {
  GameObject& parent = GameObject::Create("p");
  parent.transform().Position({10, 0, 0});
  parent.transform().EulerAngles({0, 90, 0});  // +Z forward turns to +X
  parent.transform().LocalScale(glm::vec3(2));
  GameObject& child = GameObject::Create("c", &parent.transform());
  child.transform().LocalPosition({0, 0, 1});
  // The local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by the parent's 10,
  // which gives x = 12.
  EXPECT_TRUE(Near(child.transform().Position(), {12, 0, 0}));
  EXPECT_TRUE(Near(parent.transform().ForwardDir(), {1, 0, 0}));
  child.transform().Position({10, 4, 0});
  // The world offset from the parent is (0, 4, 0). The yaw leaves Y alone, and dividing by the
  // scale of 2 gives 2.
  EXPECT_TRUE(Near(child.transform().LocalPosition(), {0, 2, 0}));
  // One walk up the parents gives what the three separate reads give, to the bit, at the root,
  // under an identity container and under the moved parent.
  GameObject& container = GameObject::Create("box");
  GameObject& inBox = GameObject::Create("b", &container.transform());
  inBox.transform().LocalPosition({1, 2, 3});
  inBox.transform().LocalScale({1, 3, 1});
  EXPECT_TRUE(parent.transform().WorldIsLocal());
  EXPECT_TRUE(inBox.transform().WorldIsLocal());
  // The parent is moved, turned and scaled, so the child's local values are not its world values.
  EXPECT_FALSE(child.transform().WorldIsLocal());
  for (GameObject* go : {&parent, &child, &inBox}) {
    const engine::Transform& t = go->transform();
    const engine::Transform::Placement w = t.World();
    EXPECT_EQ(w.position, t.Position()) << go->Name();
    EXPECT_EQ(w.rotation, t.Rotation()) << go->Name();
    EXPECT_EQ(w.scale, t.LossyScale()) << go->Name();
  }
}

// World values pass over ancestors whose pose is an exact identity; a pose a bit off it, a
// mirror or a NaN must still apply.
TEST_F(TransformTest, OnlyExactIdentityParentsArePassedOver) {
  // The closest float above 1: a test for identity that allowed any tolerance would wrongly skip
  // this scale.
  const float justOverOne = std::nextafter(1.0f, 2.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
    glm::vec3 world;  // of a child at (1, 2, 3)
  };
  // The mirror has axes of length one, so a check on lengths or squares would take it for an
  // identity. Negative zeros compare equal to zero and may be skipped.
  const Case cases[] = {
      {"identity", glm::vec3(0), glm::quat(1, 0, 0, 0), glm::vec3(1), {1, 2, 3}},
      {"negative zeros", glm::vec3(-0.0f), glm::quat(1, -0.0f, -0.0f, -0.0f), glm::vec3(1), {1, 2, 3}},
      {"a mirror", glm::vec3(0), glm::quat(1, 0, 0, 0), {-1, 1, 1}, {-1, 2, 3}},
      {"a scale one step over one", glm::vec3(0), glm::quat(1, 0, 0, 0), {1, 1, justOverOne}, {1, 2, 3 * justOverOne}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& parent = GameObject::Create("p");
    parent.transform().LocalPosition(c.position);
    parent.transform().LocalRotation(c.rotation);
    parent.transform().LocalScale(c.scale);
    GameObject& child = GameObject::Create("c", &parent.transform());
    child.transform().LocalPosition({1, 2, 3});
    // Compared exactly, since a tolerance would hide the scale that is one step over one.
    EXPECT_EQ(child.transform().Position(), c.world);
  }
  GameObject& lost = GameObject::Create("lost");
  lost.transform().LocalPosition({nan, 0, 0});
  GameObject& child = GameObject::Create("c", &lost.transform());
  // NaN is unequal even to itself, so this case cannot go through the equality check in the loop.
  EXPECT_TRUE(std::isnan(child.transform().Position().x));
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementAndReordersOwnership) {
  GameObject& a = GameObject::Create("a");
  a.transform().Position({1, 2, 3});
  GameObject& b = GameObject::Create("b");
  b.transform().Position({5, 0, 0});
  b.transform().EulerAngles({0, 45, 0});
  // The default keeps the world placement. As b is moved and turned, a's local position has to be
  // recalculated; kept as it was, it would put a somewhere else.
  a.transform().SetParent(&b.transform());
  EXPECT_TRUE(Near(a.transform().Position(), {1, 2, 3}));
  EXPECT_EQ(b.transform().ChildCount(), 1u);
  EXPECT_EQ(&b.transform().GetChild(0), &a.transform());
  // A null parent makes the object a root again, and b's list of children must lose it too.
  a.transform().SetParent(nullptr, false);
  EXPECT_EQ(a.transform().Parent(), nullptr);
  EXPECT_EQ(b.transform().ChildCount(), 0u);
}

TEST_F(TransformTest, FindWalksNamedPathsAndEulerRoundTrips) {
  GameObject& root = GameObject::Create("root");
  GameObject& a = GameObject::Create("a", &root.transform());
  GameObject& b = GameObject::Create("b", &a.transform());
  // A path given to a transform starts at its children, while the scene's path starts with the
  // name of the root object.
  EXPECT_EQ(root.transform().Find("a/b"), &b.transform());
  EXPECT_EQ(root.transform().Find("a/x"), nullptr);
  EXPECT_EQ(app->ActiveScene().Find("root/a/b"), &b);
  struct Case { glm::vec3 euler; };
  // A rotation can be written as more than one set of angles. These lie in 0 to 360 with a pitch
  // below 90, so the same three numbers can be expected back.
  for (Case c : {Case{{10, 20, 30}}, Case{{0, 270, 0}}, Case{{45, 0, 0}}}) {
    b.transform().LocalEulerAngles(c.euler);
    EXPECT_TRUE(Near(b.transform().LocalEulerAngles(), c.euler, 1e-2f)) << c.euler.x << "," << c.euler.y;
  }
}

TEST_F(TransformTest, EulerAnglesReadInTheHalfOpenTurnAndRotateTurnsAboutOwnAxes) {
  GameObject& a = GameObject::Create("a");
  struct Case { glm::vec3 set, read; };
  // Adding a whole turn to -1e-5 rounds to exactly 360 in a float, which the half-open range
  // excludes, so that case must read as 0. In the last case 400 becomes 40 and -45 becomes 315.
  const Case cases[] = {{{-10, -90, 0}, {350, 270, 0}}, {{0, 360, 0}, {0, 0, 0}}, {{0, -1e-5f, 0}, {0, 0, 0}},
                        {{30, 400, -45}, {30, 40, 315}}};
  for (const Case& c : cases) {
    a.transform().LocalEulerAngles(c.set);
    const glm::vec3 e = a.transform().LocalEulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.f);
      EXPECT_LT(e[i], 360.f);
    }
    EXPECT_TRUE(Near(e, c.read, 1e-2f)) << e.x << "," << e.y << "," << e.z;
  }
  // On an unturned object Rotate(e) is LocalEulerAngles(e); a later turn is about the new axes:
  // yaw a quarter turn, then pitch about the turned X axis, which now lies along world -Z.
  a.transform().LocalRotation(glm::quat(1, 0, 0, 0));
  a.transform().Rotate({10, 20, 30});
  EXPECT_TRUE(Near(a.transform().LocalEulerAngles(), {10, 20, 30}, 1e-2f));
  a.transform().LocalRotation(glm::quat(1, 0, 0, 0));
  a.transform().Rotate({0, 90, 0});
  a.transform().Rotate({90, 0, 0});
  // The yaw turns forward to +X, and the pitch about the object's own X axis then tips it straight
  // down. A pitch about the world's X axis would have left forward at +X.
  EXPECT_TRUE(Near(a.transform().ForwardDir(), {0, -1, 0}));
  EXPECT_TRUE(Near(a.transform().RightDir(), {0, 0, -1}));
}

// Turns about one axis skip the other factors; they must still be the whole product's value.
TEST(EulerToQuat, TurnsAboutOneAxisAreTheWholeProduct) {
  // The full product to compare against: roll is applied to a vector first, then pitch, then yaw.
  // Quaternion products depend on this order.
  const auto product = [](glm::vec3 d) {
    const glm::vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, engine::Transform::Up) * glm::angleAxis(r.x, engine::Transform::Right) *
           glm::angleAxis(r.z, engine::Transform::Forward);
  };
  const glm::vec3 cases[] = {{0, 0, 0},   {25, 0, 0}, {-25, 0, 0}, {0, 35, 0},   {0, -720.5f, 0},
                             {0, 0, 12},  {0, 0, -5}, {-0.0f, 90, 0}, {30, 40, 0}, {10, 20, 30}};
  for (const glm::vec3& d : cases) {
    const glm::quat q = engine::EulerToQuat(d), want = product(d);
    // EXPECT_EQ lets a negative zero match a positive one, but a difference in the last bit fails.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], want[i]) << d.x << "," << d.y << "," << d.z << " component " << i;
  }
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
  GameObject& a = GameObject::Create("a");
  a.transform().Position({0, 0, 0});
  a.transform().LookAt({3, 0, 4});
  // The target is 5 units away, so the direction is (3/5, 0, 4/5).
  EXPECT_TRUE(Near(a.transform().ForwardDir(), {0.6f, 0, 0.8f}));
  EXPECT_TRUE(Near(a.transform().UpDir(), {0, 1, 0}));
}

TEST_F(TransformTest, ReparentingUnderAnInactiveObjectDeactivates) {
  GameObject& hidden = GameObject::Create("hidden");
  hidden.SetActive(false);
  GameObject& a = GameObject::Create("a");
  a.transform().SetParent(&hidden.transform());
  // Only the state in the hierarchy follows the new parent; the object's own active flag stays
  // set.
  EXPECT_FALSE(a.ActiveInHierarchy());
  EXPECT_TRUE(a.ActiveSelf());
}

}  // namespace
