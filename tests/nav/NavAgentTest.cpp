/*
 * Runs navigation agents on small surfaces and checks where they end up, how they move and whether
 * they hold a place in the crowd. NavScene builds floors, obstacles and agents; the tests then set
 * destinations or properties, step the app and read the agent's transform, velocity and path
 * state. Several changes show only after the next Step, while others, such as enabling or warping,
 * are checked at once. Tolerances are mostly wide because positions depend on the surface's cells
 * and on the crowd's steering.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/nav/NavSurface.h"
#include "nav/NavScene.h"
#include "support/AppFixture.h"

namespace {

using engine::NavAgent;
using engine::NavSurface;
using herd::test::InsideBox;
using herd::test::NavScene;

constexpr float kRadius = 0.25f;  // the surface's erosion radius
// Used as slack where a position depends on the surface's cells.
constexpr float kCell = 0.1f;
// The floors here are boxes 1 high centred at y = 0, so their top is at 0.5.
constexpr float kFloorTop = 0.5f;

// Heading in degrees: 0 along +Z, 90 along +X, within -180 to 180.
float Yaw(const engine::Transform& t) {
  const glm::vec3 f = t.ForwardDir();
  return glm::degrees(std::atan2(f.x, f.z));
}

// Leaves out height, so small vertical corrections do not count as speed.
float Planar(const glm::vec3& v) { return std::hypot(v.x, v.z); }

class NavAgentTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }

  /// Steps until the agent has arrived (no path left) or `seconds` have passed; the time taken.
  float WalkUntilArrived(NavAgent& agent, float seconds) {
    float t = 0;
    // An agent without a path gives 0 at once, so set the destination first. A result below
    // `seconds` means it arrived in time.
    while (t < seconds && agent.HasPath()) {
      Step();
      t += kDt;
    }
    return t;
  }
};

TEST_F(NavAgentTest, RoutesAroundACarvedWall) {
  NavScene::Arena({0, 0, 0}, 10, 6);
  // A wall across the arena from the near edge, leaving a gap of 1.5 at the far edge.
  engine::NavObstacle& wall = NavScene::Obstacle({0, 0, -0.75f}, {0.5f, 1, 4.5f});
  NavAgent& agent = NavScene::Agent({-3, kFloorTop, -1});
  agent.Speed(3);
  const glm::vec3 goal{3, kFloorTop, -1};
  agent.Destination(goal);
  ASSERT_TRUE(agent.HasPath());
  // The wall spans z from -3 to 1.5, so the straight line between start and goal is blocked.
  Step();
  // Around the wall's end at z = 1.5 plus the radius: at least twice the hypotenuse to it.
  const float around = 2 * std::hypot(3.0f, 1.5f + kRadius + 1.0f);
  // From z = -1 to 1.75 is 2.75 across and 3 along, a hypotenuse of about 4.07, so the route is at
  // least about 8.14 against 6 straight. The 0.2 allows for cell rounding.
  EXPECT_GE(agent.RemainingDistance(), around - 0.2f);

  float travelled = 0;
  glm::vec3 last = agent.transform().Position();
  for (int frame = 0; frame < 60 * 12 && agent.HasPath(); ++frame) {
    Step();
    const glm::vec3 now = agent.transform().Position();
    travelled += glm::distance(last, now);
    last = now;
    ASSERT_FALSE(InsideBox(wall, now)) << "frame " << frame;
    // The margin is 0.25 - 0.1 = 0.15: the agent's centre may come one cell closer to the wall
    // than the full radius, but no more.
    ASSERT_FALSE(InsideBox(wall, now, kRadius - kCell)) << "frame " << frame << ": closer than the radius";
  }
  EXPECT_FALSE(agent.HasPath()) << "did not arrive";
  EXPECT_LT(glm::distance(agent.transform().Position(), goal), 0.1f);
  EXPECT_GT(travelled, around - 0.2f);
  // Independent of the estimate above: clearly longer than the straight 6, so the agent did not
  // cut through.
  EXPECT_GT(travelled, glm::distance(glm::vec3(-3, kFloorTop, -1), goal) + 1.5f);
}

TEST_F(NavAgentTest, StopsAtItsStoppingDistanceAndReportsArrival) {
  NavScene::Floor({0, 0, 0}, {12, 1, 4});
  NavAgent& agent = NavScene::Agent({-4, kFloorTop, 0});
  agent.StoppingDistance(1.0f);
  agent.Destination({4, kFloorTop, 0});
  // The remaining distance runs to the destination itself, 8 from -4 to 4; the stopping distance
  // is not taken off.
  EXPECT_NEAR(agent.RemainingDistance(), 8.0f, 0.05f);
  const float t = WalkUntilArrived(agent, 10);
  EXPECT_LT(t, 10.0f);
  // It brakes towards the stopping distance, so it comes to rest close to it.
  Step(60);
  EXPECT_LT(Planar(agent.Velocity()), 0.01f);
  EXPECT_LE(agent.RemainingDistance(), 1.0f + 1e-3f);
  EXPECT_GE(agent.RemainingDistance(), 0.8f);
  // Arrival means the path is gone, although about 1 unit still remains.
  EXPECT_FALSE(agent.HasPath());
}

TEST_F(NavAgentTest, StoppedAgentHaltsKeepsItsDestinationAndWalksOnWhenReleased) {
  NavScene::Floor({0, 0, 0}, {12, 1, 4});
  NavAgent& agent = NavScene::Agent({-4, kFloorTop, 0});
  agent.Destination({4, kFloorTop, 0});
  RunFor(0.5f);
  agent.IsStopped(true);
  RunFor(1.0f);  // time to brake
  // Sampled after the braking second, so the next second compares rest with rest.
  const glm::vec3 halted = agent.transform().Position();
  RunFor(1.0f);
  EXPECT_LT(glm::distance(agent.transform().Position(), halted), 1e-3f);
  // A halt is not an arrival: code that waits for HasPath to turn false keeps waiting while the
  // agent is stopped.
  EXPECT_TRUE(agent.HasPath());
  EXPECT_GT(agent.RemainingDistance(), 1.0f);
  agent.IsStopped(false);
  WalkUntilArrived(agent, 10);
  EXPECT_LT(glm::distance(agent.transform().Position(), glm::vec3(4, kFloorTop, 0)), 0.1f);
}

TEST_F(NavAgentTest, TurnsTowardsItsVelocityNoFasterThanItsAngularSpeed) {
  NavScene::Floor({0, 0, 0}, {20, 1, 4});
  NavAgent& agent = NavScene::Agent({-8, kFloorTop, 0});
  agent.AngularSpeed(90);
  agent.Destination({8, kFloorTop, 0});  // along +x: yaw 90 from the start's yaw 0
  float previous = Yaw(agent.transform());
  for (int frame = 0; frame < 120; ++frame) {
    Step();
    const float yaw = Yaw(agent.transform());
    // The turn in one frame is limited to 90 * kDt degrees. The plain difference works because the
    // yaw runs from 0 to 90 and never crosses the jump at 180.
    ASSERT_LE(std::abs(yaw - previous), 90 * kDt + 0.01f) << "frame " << frame;
    previous = yaw;
  }
  EXPECT_NEAR(Yaw(agent.transform()), 90.0f, 1.0f);
}

TEST_F(NavAgentTest, DisabledAgentLeavesTheCrowdAndSnapsBackWhenEnabled) {
  NavScene::Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& agent = NavScene::Agent({-3, kFloorTop, 0});
  agent.Destination({3, kFloorTop, 0});
  Step(10);
  ASSERT_EQ(NavSurface::Current().CrowdSize(), 1);

  agent.Enabled(false);
  EXPECT_EQ(NavSurface::Current().CrowdSize(), 0);
  EXPECT_FALSE(agent.OnSurface());
  EXPECT_EQ(agent.Velocity(), glm::vec3(0));
  // Off the surface: beside the floor and above it.
  agent.transform().Position({6, 2, 1});
  Step(30);
  // Compared exactly: while disabled, the agent must not write its transform at all, not even to
  // pull it back to the surface.
  EXPECT_EQ(agent.transform().Position(), glm::vec3(6, 2, 1)) << "a disabled agent moved";

  agent.Enabled(true);
  // Checked without a Step: enabling places the agent immediately.
  EXPECT_TRUE(agent.OnSurface());
  const glm::vec3 snapped = agent.transform().Position();
  // The floor ends at x = 5 and is eroded by 0.25, so the walkable edge is at 4.75. The agent must
  // land there or at most 0.2 further in.
  EXPECT_LE(snapped.x, 5 - kRadius + 1e-3f);
  EXPECT_GE(snapped.x, 5 - kRadius - 2 * kCell);
  EXPECT_NEAR(snapped.y, kFloorTop, 0.06f);
  // The nearest walkable point lies straight across the edge, so z stays as it was.
  EXPECT_NEAR(snapped.z, 1, 1e-3f);
  EXPECT_TRUE(agent.HasPath()) << "the destination is kept";

  // Deactivating the whole object must have the same effect on the crowd as disabling the
  // component.
  agent.gameObject().SetActive(false);
  EXPECT_EQ(NavSurface::Current().CrowdSize(), 0);
  agent.gameObject().SetActive(true);
  EXPECT_EQ(NavSurface::Current().CrowdSize(), 1);
  WalkUntilArrived(agent, 10);
  EXPECT_LT(glm::distance(agent.transform().Position(), glm::vec3(3, kFloorTop, 0)), 0.1f);
}

TEST_F(NavAgentTest, AnAgentOutOfTheCrowdDoesNotSeeTheAgentInItsOldSlot) {
  NavScene::Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& first = NavScene::Agent({-3, kFloorTop, -1}, "First");
  first.Destination({-3, kFloorTop, 2});
  Step();
  // Leaves the crowd while it still has a destination, so a stale slot index would have something
  // to act through.
  first.Enabled(false);
  // The second agent takes the slot the first one left.
  NavAgent& second = NavScene::Agent({3, kFloorTop, 1}, "Second");
  second.Destination({-3, kFloorTop, 1});
  RunFor(0.5f);
  // The second agent must be moving, or the zero velocity expected of the first would prove
  // nothing.
  ASSERT_GT(Planar(second.Velocity()), 1.0f);
  EXPECT_EQ(first.Velocity(), glm::vec3(0));
  EXPECT_FALSE(first.OnSurface());
  EXPECT_FALSE(first.HasPath());
  // Each of these calls would stop, widen or move the second agent if the first still wrote to its
  // old slot.
  first.IsStopped(true);
  first.Radius(1.5f);
  first.Warp({0, kFloorTop, 0});
  RunFor(0.5f);
  EXPECT_GT(Planar(second.Velocity()), 1.0f) << "the second agent was touched through the first";
}

TEST_F(NavAgentTest, RadiusChangesAtRunTimePushNeighboursApart) {
  NavScene::Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& a = NavScene::Agent({-0.3f, kFloorTop, 0}, "A");
  NavAgent& b = NavScene::Agent({0.3f, kFloorTop, 0}, "B");
  RunFor(0.5f);
  const float before = glm::distance(a.transform().Position(), b.transform().Position());
  // The gap of 0.6 is more than the two radii together, 0.25 + 0.25, so nothing pushes them yet.
  EXPECT_NEAR(before, 0.6f, 0.05f);
  a.Radius(0.8f);
  RunFor(2.0f);
  const float after = glm::distance(a.transform().Position(), b.transform().Position());
  // The radii now add up to 0.8 + 0.25 = 1.05, less a tolerance of 0.05.
  EXPECT_GE(after, 0.8f + 0.25f - 0.05f);
}

// The crowd keeps the spacing in place of the radius when one is set; the radius itself is
// left as it was given.
TEST_F(NavAgentTest, SpacingTakesTheRadiusPlaceInTheCrowd) {
  struct Case {
    const char* what;
    float spacingA, spacingB;
    float apart;  // [m] the distance the crowd settles the two at
  };
  // The settled distance is the sum of what each agent brings, its spacing if set and its radius
  // otherwise: 0.8 + 0.25 = 1.05, 0.6 + 0.7 = 1.3. A spacing below the radius also counts, 0.05 +
  // 0.05 = 0.1.
  const Case cases[] = {
      {"no spacing: the radii", 0, 0, 0.5f},
      {"one spaced agent", 0.8f, 0, 1.05f},
      {"both spaced", 0.6f, 0.7f, 1.3f},
      {"spacing below the radius", 0.05f, 0.05f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ends the old app before starting the next, so floors and agents of the previous case do not
    // crowd this one.
    app.reset();
    StartApp();
    NavScene::Floor({0, 0, 0}, {10, 1, 6});
    // The two start 0.1 apart, closer than the first three cases allow, so the crowd has to push
    // them to the expected distance.
    NavAgent& a = NavScene::Agent({-0.05f, kFloorTop, 0}, "A");
    NavAgent& b = NavScene::Agent({0.05f, kFloorTop, 0}, "B");
    a.Spacing(c.spacingA);
    b.Spacing(c.spacingB);
    RunFor(2.0f);
    EXPECT_NEAR(glm::distance(a.transform().Position(), b.transform().Position()), c.apart, 0.06f);
    EXPECT_FLOAT_EQ(a.Radius(), 0.25f);
    // A spacing of 0 means not set and falls back to the radius.
    EXPECT_FLOAT_EQ(a.CrowdRadius(), c.spacingA > 0 ? c.spacingA : 0.25f);
  }
}

TEST_F(NavAgentTest, WarpPlacesTheAgentAndKeepsItsDestination) {
  NavScene::Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& agent = NavScene::Agent({-3, kFloorTop, 0});
  agent.Destination({3, kFloorTop, 0});
  Step();
  // The target is 1 above the floor top; the agent is put down on the surface below it.
  EXPECT_TRUE(agent.Warp({2, 1.5f, -2}));
  EXPECT_NEAR(agent.transform().Position().y, kFloorTop, 0.06f);
  // From (2,-2) to the kept goal (3,0) is about 2.24, so the path was planned anew from the
  // landing point.
  EXPECT_NEAR(agent.RemainingDistance(), std::hypot(1.0f, 2.0f), 0.1f);
  WalkUntilArrived(agent, 5);
  EXPECT_LT(glm::distance(agent.transform().Position(), glm::vec3(3, kFloorTop, 0)), 0.1f);
  // A failed warp is not a no-op: it returns false and the agent is off the surface afterwards.
  EXPECT_FALSE(agent.Warp({40, kFloorTop, 0})) << "no surface within reach";
  EXPECT_FALSE(agent.OnSurface());
}

TEST_F(NavAgentTest, MovingTheTransformFromOutsidePlacesTheAgentThere) {
  NavScene::Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& agent = NavScene::Agent({-3, kFloorTop, 0});
  Step();
  // Written past the agent. The next Step must take this as the new position rather than put the
  // agent back where the crowd had it.
  agent.transform().Position({2, kFloorTop, 2});
  Step();
  EXPECT_LT(glm::distance(agent.transform().Position(), glm::vec3(2, kFloorTop, 2)), 1e-3f);
  EXPECT_TRUE(agent.OnSurface());
}

TEST_F(NavAgentTest, ADestinationOffTheSurfaceLeadsToItsNearestPoint) {
  // The arena far from the origin: an agent sent to the origin stops at the arena's near edge.
  NavScene::Floor({100, 0, 0}, {10, 1, 6});
  NavAgent& agent = NavScene::Agent({102, kFloorTop, 0});
  agent.Destination({0, 0, 0});
  WalkUntilArrived(agent, 10);
  EXPECT_FALSE(agent.HasPath());
  // The floor starts at x = 95 and erosion moves the walkable edge to 95.25; the check accepts
  // stops from about 95.25 to 95.45.
  EXPECT_NEAR(agent.transform().Position().x, 95 + kRadius + kCell, kCell + 1e-3f);
  EXPECT_NEAR(agent.transform().Position().z, 0, 0.05f);
}

TEST_F(NavAgentTest, AgentsOnARebuiltSurfaceArePlacedOnIt) {
  NavScene::Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& standing = NavScene::Agent({2, kFloorTop, 0}, "Standing");
  NavAgent& walking = NavScene::Agent({-4, kFloorTop, 2}, "Walking");
  walking.Destination({4, kFloorTop, 2});
  RunFor(0.5f);
  const float speed = Planar(walking.Velocity());
  ASSERT_GT(speed, 1.0f);
  // Covers x from 1.25 to 2.75 and z up to 0.75: right over the standing agent, which has to be
  // moved out, but clear of the walker's lane at z = 2.
  engine::NavObstacle& block = NavScene::Obstacle({2, 0, 0}, {1.5f, 1, 1.5f});
  Step();
  EXPECT_TRUE(standing.OnSurface());
  EXPECT_FALSE(InsideBox(block, standing.transform().Position(), kRadius - kCell));
  EXPECT_TRUE(walking.HasPath());
  // The rebuild must carry the velocity over, or the walker would start again from rest.
  EXPECT_NEAR(Planar(walking.Velocity()), speed, 0.5f) << "the walker keeps its pace";
  WalkUntilArrived(walking, 10);
  EXPECT_LT(glm::distance(walking.transform().Position(), glm::vec3(4, kFloorTop, 2)), 0.1f);
}

TEST_F(NavAgentTest, NothingMovesWhileTimeIsScaledToZero) {
  NavScene::Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& agent = NavScene::Agent({-3, kFloorTop, 0});
  agent.Destination({3, kFloorTop, 0});
  Step(5);
  const glm::vec3 at = agent.transform().Position();
  engine::Time::TimeScale(0);
  Step(30);
  // Restored before the check, as the scale is static and would otherwise stay at zero for what
  // follows.
  engine::Time::TimeScale(1);
  EXPECT_EQ(agent.transform().Position(), at);
}

// OnSurface reads the slot's generation, not the crowd's own record: every way out of the
// crowd, and every new crowd, must tell it.
TEST_F(NavAgentTest, OnSurfaceFollowsTheCrowdThroughRebuildsGrowthAndRemoval) {
  enum class Change { None, Obstacle, Grow, HideFloor, ShowFloor, Disable, Enable };
  struct Case {
    const char* what;
    Change change;
    bool onSurface;
  };
  // The rows run in order on one scene and each builds on those before it: the agent is enabled
  // again in the crowd that Grow enlarged, and the floor must be hidden before it is shown.
  const Case cases[] = {
      {"placed", Change::None, true},
      {"the surface rebuilt round an obstacle", Change::Obstacle, true},
      {"the crowd grown past its first capacity", Change::Grow, true},
      {"the agent disabled", Change::Disable, false},
      {"enabled again in the grown crowd", Change::Enable, true},
      {"the floor hidden: no surface", Change::HideFloor, false},
      {"the floor shown again", Change::ShowFloor, true},
  };
  engine::NavFloor& floor = NavScene::Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& agent = NavScene::Agent({-3, kFloorTop, 0});
  std::vector<NavAgent*> herd{&agent};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    switch (c.change) {
      case Change::None: break;
      case Change::Obstacle: NavScene::Obstacle({2, 0, 0}, {1, 1, 1}); break;
      case Change::Grow:
        // A grid of ten columns and seven rows: i = 37 stands at x = 2.5, z = -0.4.
        for (int i = 0; i < 70; ++i)
          herd.push_back(&NavScene::Agent({-4.5f + float(i % 10), kFloorTop, -2.5f + 0.7f * float(i / 10)}));
        break;
      case Change::Disable: agent.Enabled(false); break;
      case Change::Enable: agent.Enabled(true); break;
      case Change::HideFloor: floor.gameObject().SetActive(false); break;
      case Change::ShowFloor: floor.gameObject().SetActive(true); break;
    }
    Step();
    EXPECT_EQ(agent.OnSurface(), c.onSurface);
    // The agents' own answers must add up to the crowd's count, which catches an agent that claims
    // a slot it lost as well as one that misses the slot it has.
    size_t placed = 0;
    for (const NavAgent* a : herd) placed += a->OnSurface();
    EXPECT_EQ(int(placed), NavSurface::Current().CrowdSize());
  }
}

TEST_F(NavAgentTest, AnAgentFarFromAnySurfaceWaitsWithOneWarning) {
  // Started before the agent exists, so a warning given on its creation is caught too.
  engine::LogCapture log;
  NavScene::Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& agent = NavScene::Agent({50, kFloorTop, 0}, "Stray");
  Step(5);
  EXPECT_FALSE(agent.OnSurface());
  // The whole list is compared: five steps must yield one warning, not one per frame. The floor
  // ends at x = 5, 45 away from the agent and far outside the 5 m reach.
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
            std::vector<std::string>{
                "NavAgent 'Stray': no walkable point within 5 m of (50.00, 0.50, 0.00); it waits off the surface"});
  NavScene::Floor({50, 0, 0}, {4, 1, 4});
  Step();
  // The new floor spans x from 48 to 52, under the agent, which is placed on it without being
  // warped or enabled again.
  EXPECT_TRUE(agent.OnSurface());
}

}  // namespace
