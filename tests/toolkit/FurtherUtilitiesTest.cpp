/*
 * Pins down the results of assorted helper functions: number and vector shortcuts, time stamps,
 * container rotation, seeded layouts, and operations on object trees and physics bodies. The first
 * group is pure and runs as plain tests, mostly from small tables of input and expected output.
 * The rest use a fixture that starts the app, since they create game objects or depend on frame
 * time, screen size or a live level controller. Random helpers are checked against a second
 * generator with the same seed that makes the same draws in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <queue>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/physics/PhysicsBody.h"
#include "runner/LevelController.h"
#include "support/AppFixture.h"
#include "toolkit/Common.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/PelmorExtensions.h"

namespace {

using engine::GameObject;
using Helper::Common;
using Pelmor::PelmorExtensions;

TEST(FurtherUtilities, TimersClampsAndRounding) {
  struct Timer {
    float t;
    const char* text;
  };
  // Fractions of a second are dropped, parts are not zero-padded, and hours appear once there is a
  // full one: 3725 is 3600 + 2 * 60 + 5, hence 1:2:5.
  for (const Timer& c : {Timer{59.9f, "0:59"}, {60, "1:0"}, {65, "1:5"}, {3600, "1:0:0"}, {3725, "1:2:5"}, {0, "0:0"}})
    EXPECT_EQ(Common::SetTimer(c.t), c.text) << c.t;
  struct Round {
    float n, rounded;
  };
  // Rounds away from zero, unlike floor or ceil alone: -1.2 becomes -2 and 1.2 becomes 2, while
  // whole numbers stay.
  for (const Round& c : {Round{-1.2f, -2}, {1.2f, 2}, {0, 0}, {3, 3}}) EXPECT_EQ(Common::Rounding(c.n), c.rounded) << c.n;
  // The limit is half the width on either side of zero: width 4 holds 5 to 2 and -5 to -2.
  struct Wide {
    float x, wide, limited;
  };
  // A negative width limits by its size instead of handing the clamp crossed bounds.
  for (const Wide& c : {Wide{5, 4, 2}, {-5, 4, -2}, {1, 4, 1}, {5, -4, 2}, {-5, -4, -2}, {0.3f, 1, 0.3f}})
    EXPECT_EQ(CommonPelmor::MaxWide(c.x, c.wide), c.limited) << c.x << " " << c.wide;
  // Without a width the limit is 0.5, as for a width of 1.
  EXPECT_EQ(CommonPelmor::MaxWide(0.7f), 0.5f);
}

TEST(FurtherUtilities, VectorShortcuts) {
  // Picks whichever of x and y is larger in size and keeps its sign; z is ignored, even at 9.
  EXPECT_EQ(Common::GetXY({-3, 2, 9}), -3);
  EXPECT_EQ(Common::GetXY({1, -2, 0}), -2);
  EXPECT_EQ(Common::GetXY({2, 2, 0}), 2);
  // The second component is y unless y is 0, in which case z takes its place.
  EXPECT_EQ(PelmorExtensions::ToV2YZ({1, 0, 5}), glm::vec2(1, 5));
  EXPECT_EQ(PelmorExtensions::ToV2YZ({1, 2, 5}), glm::vec2(1, 2));
  // Two different projections: this one keeps x and y, while the two after it keep x and z.
  EXPECT_EQ(Common::V3ToV2({1, 2, 5}), glm::vec2(1, 2));
  EXPECT_EQ(Common::V3To2({1, 2, 5}), glm::vec2(1, 5));
  EXPECT_EQ(PelmorExtensions::ToV2({1, 2, 5}), glm::vec2(1, 5));
  EXPECT_EQ(PelmorExtensions::MultiplyVector3({1, 2, 3}, {2, -1, 0.5f}), glm::vec3(2, -2, 1.5f));
  EXPECT_FLOAT_EQ(PelmorExtensions::Progress(4, 1), 0.25f);
  // A zero total is not guarded against: the float division yields infinity, which callers have to
  // expect.
  EXPECT_TRUE(std::isinf(PelmorExtensions::Progress(0, 1)));
  EXPECT_EQ(Common::GetDistancePoint({1, 0, 0}, {1, 0, 10}, 3), glm::vec3(1, 0, 3));
  // Points this close give no usable direction, so the start point is returned instead of one 3
  // units away.
  EXPECT_EQ(Common::GetDistancePoint({1, 0, 0}, {1, 0, 0.000001f}, 3), glm::vec3(1, 0, 0));
  EXPECT_EQ(Common::ScaleTo(), glm::vec3(3));
  EXPECT_EQ(Common::ScaleTo(3, 5, 5, 10), glm::vec3(4));
  // The angle is in degrees: 90 points along +y, so a distance of 2 from (1, 1) ends at (1, 3).
  // The comparison allows a tolerance because the cosine of 90 degrees is not exactly 0 in floats.
  const glm::vec2 p = Common::AngleToPosition({1, 1}, 90, 2);
  EXPECT_NEAR(p.x, 1, 1e-5f);
  EXPECT_NEAR(p.y, 3, 1e-5f);
  // The vector overwrites x, y and z and w is left alone. It is not read as Euler angles, and the
  // result is not normalised. The glm constructor takes w first.
  const glm::quat q = Common::V3ToQua(glm::quat(0.5f, 0, 0, 0), {1, 2, 3});
  EXPECT_EQ(q.x, 1);
  EXPECT_EQ(q.y, 2);
  EXPECT_EQ(q.z, 3);
  EXPECT_EQ(q.w, 0.5f);
}

TEST(FurtherUtilities, TimeStampsRoundHalfToEvenAndKeepTheLow32Bits) {
  using namespace std::chrono;
  struct Case {
    long long us;
    int stamp;
  };
  // Microseconds become milliseconds, with ties going to the even neighbour: 1.5 and 2.5 both give
  // 2. Only 32 bits survive, so 2^32 + 7 ms gives 7 and 2^32 - 1 ms reads as -1.
  const Case cases[] = {{1500, 2}, {2500, 2}, {2501, 3}, {3499, 3}, {(1LL << 32) * 1000 + 7000, 7}, {4294967295LL * 1000, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(Common::GetTimeStamp(system_clock::time_point(duration_cast<system_clock::duration>(microseconds(c.us)))),
              c.stamp)
        << c.us;
}

TEST(FurtherUtilities, QueuesAndLists) {
  std::queue<char> q({'A', 'B', 'C'});
  // The front element is returned and also moved to the back, so the queue keeps its length and
  // cycles.
  EXPECT_EQ(PelmorExtensions::GetToLast(q), 'A');
  EXPECT_EQ(q.front(), 'B');
  EXPECT_EQ(q.back(), 'A');
  std::deque<char> d = {'A', 'B', 'C'};
  EXPECT_EQ(PelmorExtensions::LastOne(d), 'A');
  EXPECT_EQ(d, (std::deque<char>{'B', 'C', 'A'}));
  std::vector<char> list = {'A', 'B', 'A'};
  // Here the element leaves the list. With two equal letters it is the leading A that goes, since
  // B, A remains.
  EXPECT_EQ(PelmorExtensions::GetOutLast(list), 'A');
  EXPECT_EQ(list, (std::vector<char>{'B', 'A'}));
  std::vector<char> empty;
  EXPECT_THROW(PelmorExtensions::GetOutLast(empty), std::out_of_range);
  std::deque<char> none;
  EXPECT_THROW(PelmorExtensions::GetToLast(none), std::out_of_range);
  EXPECT_EQ(PelmorExtensions::ListToQueue(list), (std::deque<char>{'B', 'A'}));
  // The cast selects the pointer overload; a null list gives an empty queue rather than an error.
  EXPECT_TRUE(PelmorExtensions::ListToQueue(static_cast<const std::vector<char>*>(nullptr)).empty());

  struct Case {
    std::map<int, int> b;
    bool all;
  };
  // Each pair of b must occur in a with the same value. Key 1 with value 2 fails, order is
  // irrelevant, and an empty b is true.
  const std::map<int, int> a = {{1, 1}, {2, 2}};
  // A key of b that a lacks is a plain false, not an error.
  for (const Case& c : {Case{{{1, 1}}, true}, {{{1, 2}}, false}, {{}, true}, {{{3, 3}}, false}, {{{2, 2}, {1, 1}}, true}})
    EXPECT_EQ(Common::AllInDict(a, c.b), c.all);
}

class SeededLayoutTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

TEST_F(SeededLayoutTest, GeneratorDrawsFallBackToTheLevelControllerThenToSeed1319) {
  // No controller: a fresh generator seeded with 1319 every call, so every call agrees.
  Pelmor::SeededRandom reference(1319);
  const int first = reference.Next(0, 1000);
  // Each call starts over from the same seed, so repeated calls cannot advance.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Common::RandomSeed(0, 1000), first);
  // The real-valued form scales one draw d from [0, 1) to the range: (4 - 2) * d + 2.
  Pelmor::SeededRandom reals(1319);
  EXPECT_FLOAT_EQ(Common::RandomSeed(2.0f, 4.0f, nullptr), static_cast<float>(2.0 * reals.NextDouble()) + 2.0f);

  // Twins with one seed: the helper must take exactly one draw from the given generator to match
  // the other.
  Pelmor::SeededRandom given(5), expected(5);
  EXPECT_EQ(Common::RandomSeed(0, 1000, &given), expected.Next(0, 1000));
  EXPECT_THROW(Common::RandomSeed(3, 1, &given), std::out_of_range);

  // A live controller lends its own generator, which moves on.
  auto& controller = GameObject::Create("Level").AddComponent<LevelController>();
  ASSERT_TRUE(LevelController::instance);
  controller.Rand = Pelmor::SeededRandom(77);
  Pelmor::SeededRandom same(77);
  // Declarators are evaluated left to right, so a is the first draw and b the second, matching the
  // two calls below.
  const int a = same.Next(0, 1000), b = same.Next(0, 1000);
  EXPECT_EQ(Common::RandomSeed(0, 1000), a);
  EXPECT_EQ(Common::RandomSeed(0, 1000), b);
}

TEST_F(SeededLayoutTest, GridCellsAndLines) {
  Pelmor::SeededRandom rand(3);
  // Dividing the 10 by 6 area into 2 by 2 cells leaves 5 columns and 3 rows, so x runs over 1 to 5
  // and z over 1 to 3, in whole numbers.
  for (const glm::vec3& p : Common::RandomGrid({10, 6}, {2, 2}, 200, &rand)) {
    EXPECT_TRUE(p.x >= 1 && p.x <= 5 && p.x == std::floor(p.x)) << p.x;
    EXPECT_TRUE(p.z >= 1 && p.z <= 3 && p.z == std::floor(p.z)) << p.z;
    EXPECT_EQ(p.y, 0);
  }
  // A non-negative seed repeats the same three draws: equal steps on a straight line.
  const std::vector<glm::vec3> line = Common::RandomLine(4, 1, 2, 0.5f, 9);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[0], glm::vec3(0));
  // The first step is the yardstick for the later ones, which may differ slightly as float
  // additions accumulate.
  const glm::vec3 step = line[1] - line[0];
  EXPECT_GE(std::abs(step.x), 1);
  EXPECT_GE(step.z, 1);
  for (size_t i = 2; i < line.size(); ++i) {
    EXPECT_NEAR(line[i].x - line[i - 1].x, step.x, 1e-4f);
    EXPECT_NEAR(line[i].z - line[i - 1].z, step.z, 1e-4f);
  }
}

TEST_F(SeededLayoutTest, LayersAndHidingReachInactiveObjects) {
  GameObject& root = GameObject::Create("Root");
  GameObject& sleeping = GameObject::Create("Sleeping", &root.transform());
  GameObject& inner = GameObject::Create("Inner", &sleeping.transform());
  GameObject& awake = GameObject::Create("Awake", &root.transform());
  sleeping.SetActive(false);
  Common::SetLayer(root, 6);
  // The inner object matters most: it sits below an inactive parent and is reached only if the
  // walk does not stop there.
  for (GameObject* go : {&root, &sleeping, &inner, &awake}) EXPECT_EQ(go->Layer(), 6) << go->Name();

  // Switched off beforehand to show that hiding the children works under an inactive parent and
  // leaves the parent's own flag alone. The inner object keeps its own flag as well.
  root.SetActive(false);
  PelmorExtensions::HideChildren(root.transform());
  EXPECT_FALSE(awake.ActiveSelf());
  EXPECT_FALSE(root.ActiveSelf());
  EXPECT_TRUE(inner.ActiveSelf());

  PelmorExtensions::SetActive(std::vector<engine::Transform*>{&awake.transform(), &sleeping.transform()}, true);
  EXPECT_TRUE(awake.ActiveSelf());
  EXPECT_TRUE(sleeping.ActiveSelf());
  PelmorExtensions::SetActive(std::vector<engine::Ref<GameObject>>{engine::Ref<GameObject>(awake)}, false);
  EXPECT_FALSE(awake.ActiveSelf());
  // A null entry raises an error instead of being skipped.
  EXPECT_THROW(PelmorExtensions::SetActive(std::vector<GameObject*>{nullptr}), engine::NullReferenceError);
}

TEST_F(SeededLayoutTest, ChildSearchLooksAtEachLevelBeforeGoingDeeper) {
  GameObject& root = GameObject::Create("Root");
  GameObject& a = GameObject::Create("A", &root.transform());
  GameObject& deepTarget = GameObject::Create("Target", &a.transform());
  GameObject& b = GameObject::Create("B", &root.transform());
  GameObject& c = GameObject::Create("C", &b.transform());
  GameObject& shallow = GameObject::Create("Target", &root.transform());
  GameObject::Create("Leaf", &c.transform());
  // Going depth first would return the Target under A, since A comes earlier among the children;
  // the direct child has to win.
  EXPECT_EQ(Common::GetChild(root.transform(), "Target"), &shallow.transform());
  EXPECT_EQ(Common::GetChild(a.transform(), "Target"), &deepTarget.transform());
  EXPECT_EQ(Common::GetChild(root.transform(), "Leaf"), &c.transform().GetChild(0));
  // A name with a slash is followed as a path from the starting transform.
  EXPECT_EQ(Common::GetChild(root.transform(), "B/C"), &c.transform());
  EXPECT_EQ(Common::GetChild(root.transform(), "Nowhere"), nullptr);
}

TEST_F(SeededLayoutTest, FreezeStopsTheBodyAndPutsItsConstraintsBack) {
  GameObject& go = GameObject::Create("Body");
  auto& body = go.AddComponent<engine::PhysicsBody>();
  GameObject& child = GameObject::Create("Child", &go.transform());
  auto& childBody = child.AddComponent<engine::PhysicsBody>();
  body.Constraints(engine::BodyConstraints::FreezeRotationY);
  body.Velocity({1, 2, 3});
  childBody.Velocity({4, 0, 0});
  // The starting object's own body is stopped along with its child's. The full freeze is temporary
  // here, so the earlier rotation constraint is back afterwards.
  PelmorExtensions::FreezeChildren(go.transform());
  EXPECT_EQ(body.Velocity(), glm::vec3(0));
  EXPECT_EQ(childBody.Velocity(), glm::vec3(0));
  EXPECT_EQ(body.Constraints(), engine::BodyConstraints::FreezeRotationY);
  // With false the constraints are not put back, and the body stays fully frozen.
  PelmorExtensions::Freeze(body, false);
  EXPECT_EQ(body.Constraints(), engine::BodyConstraints::FreezeAll);
}

TEST_F(SeededLayoutTest, PlatformDrawsInTheirOrder) {
  for (uint32_t seed : {1u, 8u}) {
    engine::Random::Seed(seed);
    // The draws are made by hand first, x before z, and the seed is then reset. A helper that drew
    // in another order would swap the values and fail.
    const float x = engine::Random::Range(-1.0f, 1.0f), z = engine::Random::Range(-2.0f, 2.0f);
    engine::Random::Seed(seed);
    // Sizes 2 and 4 spread by half each way, 1 in x and 2 in z, around the centre; y is taken over
    // unchanged.
    EXPECT_EQ(Common::RandomInCuboid(2, 4, {10, 1, 0}), glm::vec3(10 + x, 1, z));
    engine::Random::Seed(seed);
    const float a = engine::Random::Range(0.0f, 90.0f), b = engine::Random::Range(0.0f, 180.0f),
                c = engine::Random::Range(0.0f, 360.0f);
    engine::Random::Seed(seed);
    EXPECT_EQ(Common::RandomRotate(90, 180), glm::vec3(a, b, c));
  }
  app->ScreenSize({540, 960});
  EXPECT_FLOAT_EQ(Common::TouchMoveDistance(270, 1, 2), 1.5f);
}

TEST_F(SeededLayoutTest, MoveRotateLeansTowardsTheTargetUpToTheLimit) {
  Step();  // one frame of 1/60 s: the lean's time step
  engine::Transform& t = GameObject::Create("Runner").transform();
  struct Case {
    float startYaw, targetX, expectedYaw;
  };
  // smooth 20 degrees/s: a third of a degree a frame, twice that while leaning the other way;
  // within the margin it turns back by half a degree a frame.
  const Case cases[] = {{0, 1, 20.0f / 60}, {350, 1, 350 + 40.0f / 60}, {44.9f, 1, 45},
                        {0, -1, 360 - 40.0f / 60}, {20, -1, 20 - 40.0f / 60}, {100, -1, 315}, {10, 0.01f, 9.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startYaw);
    t.LocalEulerAngles({0, c.startYaw, 0});
    PelmorExtensions::MoveRotate(t, {c.targetX, 0, 0}, {0, 0, 0});
    // Folds the angle into 0 to 360, so a lean to the left compares as 315 whether it is stored
    // that way or as -45.
    const float yaw = std::fmod(t.LocalEulerAngles().y + 360.0f, 360.0f);
    EXPECT_NEAR(yaw, c.expectedYaw, 1e-3f);
  }
}

}  // namespace
