/*
 * Drops, pushes, freezes and removes bodies in small scenes and checks where simulated time leaves
 * them. Each test builds its scene with the fixture's helpers, advances it with RunFor or Step at
 * 60 frames a second, then reads positions, velocities or contacts back. Transforms serve both
 * ways: a step writes a falling body's position into its transform, and a position set between
 * steps moves the body or, for a kinematic one, drives it. Tests that loop over a case table keep
 * one world, so they destroy their ball at the end of each pass.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics/PhysicsFixture.h"
#include "toolkit/PelmorExtensions.h"

namespace {

using engine::BodyConstraints;
using engine::GameObject;
using engine::PhysicsBody;
using herd::test::PhysicsTest;

// Has to equal the gravity the world starts with, since the expected heights and speeds are worked
// out from it.
constexpr float kG = 9.81f;

TEST_F(PhysicsTest, DynamicBodyFallsUnderGravity) {
  PhysicsBody& ball = CreateBall("Ball", {0, 10, 0});
  RunFor(1.0f);
  // Half g t squared, give or take the integrator's first-order error (g h t / 2 = 0.08 m).
  EXPECT_NEAR(ball.transform().Position().y, 10 - 0.5f * kG, 0.1f);
  // Tighter than the height's tolerance: under constant acceleration the summed velocity has no
  // step-size error, only rounding.
  EXPECT_NEAR(ball.Velocity().y, -kG, 0.01f);
  EXPECT_NEAR(ball.transform().Position().x, 0, 1e-5f);
}

TEST_F(PhysicsTest, BallComesToRestOnScaledBoxFloor) {
  CreateFloor(0);
  PhysicsBody& ball = CreateBall("Ball", {0, 3, 0}, 0.5f);
  RunFor(3.0f);
  // At rest the centre lies one radius above the floor's top face at y = 0.
  EXPECT_NEAR(ball.transform().Position().y, 0.5f, 0.03f);
  EXPECT_LT(glm::length(ball.Velocity()), 0.05f);
}

TEST_F(PhysicsTest, ColliderOnChildObjectShapesItsBody) {
  CreateFloor(0);
  GameObject& crate = GameObject::Create("Crate");
  crate.transform().Position({0, 4, 0});
  GameObject& foot = GameObject::Create("Foot", &crate.transform());
  foot.transform().LocalPosition({0, -1, 0});
  foot.AddComponent<engine::BoxCollider>().Size({1, 0.5f, 1});
  // The crate has no collider of its own, so the body's only shape is the foot's box, one unit
  // below the body's origin.
  auto& body = crate.AddComponent<PhysicsBody>();
  // Without this the crate could tip over, and the foot would no longer be straight below it as
  // the two heights expect.
  body.Constraints(BodyConstraints::FreezeRotation);
  RunFor(3.0f);
  // The foot's bottom (1.25 below the crate's origin) rests on the floor.
  EXPECT_NEAR(crate.transform().Position().y, 1.25f, 0.03f);
  EXPECT_NEAR(foot.transform().Position().y, 0.25f, 0.03f);
}

struct WallCase {
  float radius;
  float speed;  // [m/s]; 120 m/s is 2 m a frame, ten times the wall's thickness
};
// At 120 m/s the ball's centre would go from x = 0 to 2 to 4 in two frames and never be found
// touching the wall, so checking positions at the end of a step is not enough to stop it.
constexpr WallCase kWallCases[] = {{0.5f, 5}, {0.25f, 30}, {0.1f, 120}};

TEST_F(PhysicsTest, WallStopsBodiesAtAnySpeed) {
  // Wall faces at x = 2.9 and 3.1, far taller than the balls.
  CreateBox("Wall", {3, 0, 0}, {0.2f, 10, 10});
  for (const WallCase& c : kWallCases) {
    SCOPED_TRACE(c.speed);
    PhysicsBody& ball = CreateBall("Ball", {0, 0, 0}, c.radius);
    ball.UseGravity(false);
    ball.Velocity({c.speed, 0, 0});
    // The largest x over the whole flight, because a ball that went into the wall and was pushed
    // back out would look fine by its last position.
    float furthest = 0;
    for (int i = 0; i < 120; ++i) {
      Step();
      furthest = std::max(furthest, ball.transform().Position().x);
    }
    // The centre may come no nearer than a radius to the face, plus 0.05 of slack: for radius 0.5
    // that is 2.45.
    EXPECT_LE(furthest, 2.9f - c.radius + 0.05f);
    EXPECT_LT(ball.transform().Position().x, 2.9f);
    // Gone before the next pass, which starts its ball at the same origin and would otherwise
    // share the lane with this one.
    engine::DestroyNow(ball.gameObject());
  }
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndCarriesDynamicBodies) {
  GameObject& platform = CreateBox("Platform", {0, 0, 0}, {4, 0.2f, 4});
  auto& lift = platform.AddComponent<PhysicsBody>();
  lift.IsKinematic(true);
  PhysicsBody& ball = CreateBall("Ball", {0, 0.6f, 0}, 0.5f);
  // Lets the ball settle before the lift starts: half the platform's height plus the radius gives
  // 0.1 + 0.5 = 0.6.
  RunFor(0.5f);
  EXPECT_NEAR(ball.transform().Position().y, 0.6f, 0.03f);
  for (int i = 1; i <= 100; ++i) {
    // One centimetre a frame is 0.6 m/s, slow enough for the ball to stay on. After 100 frames the
    // platform is 1 m up, which takes the ball from 0.6 to 1.6.
    platform.transform().Position({0, 0.01f * float(i), 0});
    Step();
    ASSERT_EQ(platform.transform().Position().y, 0.01f * float(i));  // never moved by physics
  }
  EXPECT_NEAR(ball.transform().Position().y, 1.6f, 0.05f);
}

TEST_F(PhysicsTest, MovingADynamicBodysTransformMovesTheBody) {
  PhysicsBody& ball = CreateBall("Ball", {0, 10, 0});
  RunFor(0.5f);
  // Acts as a teleport: the body takes the new place but keeps the speed it gained in the half
  // second of falling.
  ball.transform().Position({5, 20, 0});
  Step();
  const glm::vec3 p = ball.transform().Position();
  EXPECT_NEAR(p.x, 5, 1e-4f);
  // One more frame of falling at the kept velocity (about -4.9 m/s).
  EXPECT_NEAR(p.y, 20 - 0.5f * kG / 60.0f, 0.01f);
}

// A set of frozen axes and the motion that should be left to a ball pushed along x while gravity
// pulls along y.
struct ConstraintCase {
  BodyConstraints constraints;
  float expectedX;  // after 1 s at 5 m/s along x
  bool falls;
};
constexpr ConstraintCase kConstraintCases[] = {
    {BodyConstraints::None, 5, true},
    {BodyConstraints::FreezePositionX, 0, true},
    {BodyConstraints::FreezePositionY, 5, false},
    {BodyConstraints::FreezePositionX | BodyConstraints::FreezePositionY, 0, false},
    {BodyConstraints::FreezeAll, 0, false},
};

TEST_F(PhysicsTest, FrozenAxesDoNotMove) {
  for (const ConstraintCase& c : kConstraintCases) {
    SCOPED_TRACE(static_cast<int>(c.constraints));
    PhysicsBody& ball = CreateBall("Ball", {0, 10, 0});
    ball.Constraints(c.constraints);
    // Set after the constraints, so a frozen x axis must also hold against a velocity given later.
    ball.Velocity({5, 0, 0});
    RunFor(1.0f);
    const glm::vec3 p = ball.transform().Position();
    EXPECT_NEAR(p.x, c.expectedX, 0.01f);
    if (c.falls) {
      // A free fall of 1 s ends near y = 5, so 6 tells falling from being held at 10.
      EXPECT_LT(p.y, 6);
    } else {
      EXPECT_NEAR(p.y, 10, 1e-4f);
    }
    EXPECT_NEAR(p.z, 0, 1e-4f);
    engine::DestroyNow(ball.gameObject());
  }
}

TEST_F(PhysicsTest, FreezingAnAxisStopsItsMotionAtOnce) {
  PhysicsBody& ball = CreateBall("Ball", {0, 0, 0});
  ball.UseGravity(false);
  ball.Velocity({3, 0, 4});
  Step();
  // No step follows before the velocity is read, so the setter itself has to clear the x part, and
  // must leave z alone.
  ball.Constraints(BodyConstraints::FreezePositionX);
  EXPECT_FLOAT_EQ(ball.Velocity().x, 0);
  EXPECT_FLOAT_EQ(ball.Velocity().z, 4);
}

TEST_F(PhysicsTest, DragDecaysVelocityExponentially) {
  PhysicsBody& ball = CreateBall("Ball", {0, 0, 0});
  ball.UseGravity(false);
  ball.Drag(1.0f);
  ball.Velocity({10, 0, 0});
  RunFor(1.0f);
  // 10 / e is about 3.68. Scaling by (1 - drag / 60) each frame would give about 3.65, which this
  // tolerance rejects.
  EXPECT_NEAR(ball.Velocity().x, 10 * std::exp(-1.0f), 0.01f);
}

TEST_F(PhysicsTest, BodyWithoutGravityKeepsItsVelocity) {
  PhysicsBody& ball = CreateBall("Ball", {0, 0, 0});
  ball.UseGravity(false);
  ball.Velocity({0, 0, 2});
  RunFor(1.5f);
  EXPECT_NEAR(ball.transform().Position().z, 3.0f, 1e-3f);
  EXPECT_NEAR(ball.transform().Position().y, 0.0f, 1e-5f);
}

TEST_F(PhysicsTest, VelocitySetWhileInactiveAppliesWhenActivated) {
  GameObject& go = CreateSphere("Ball", {0, 0, 0}, 0.5f);
  // Switched off before the body is added, so the velocity below is set on a body that has not yet
  // been active and must be kept until it is.
  go.SetActive(false);
  auto& ball = go.AddComponent<PhysicsBody>();
  ball.UseGravity(false);
  ball.Velocity({1, 0, 0});
  Step();
  EXPECT_FLOAT_EQ(go.transform().Position().x, 0);
  go.SetActive(true);
  RunFor(1.0f);
  EXPECT_NEAR(go.transform().Position().x, 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, RemovingTheFloorLetsTheBallFallAgain) {
  GameObject& floor = CreateFloor(0);
  PhysicsBody& ball = CreateBall("Ball", {0, 1, 0});
  RunFor(2.0f);
  // Fatal, because the fall checked below means nothing unless the floor was really holding the
  // ball.
  ASSERT_NEAR(ball.transform().Position().y, 0.5f, 0.03f);
  // After two seconds the ball may be asleep; it falls only if losing its support also wakes it.
  floor.GetComponent<engine::BoxCollider>()->Enabled(false);
  RunFor(1.0f);
  EXPECT_LT(ball.transform().Position().y, -3.0f);
}

TEST_F(PhysicsTest, ContactsReportTheFloorUnderARestingBall) {
  GameObject& floor = CreateFloor(0);
  PhysicsBody& ball = CreateBall("Ball", {0, 1, 0});
  RunFor(2.0f);
  auto contacts = World().Contacts(*ball.GetComponent<engine::Collider>());
  // The normal points from the other collider towards the one asked about, so the floor pushes up
  // here and the same contact seen from the floor points down.
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].gameObject.Get(), &floor);
  EXPECT_EQ(contacts[0].collider.Get(), floor.GetComponent<engine::Collider>());
  EXPECT_NEAR(contacts[0].normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(contacts[0].point.y, 0.0f, 0.02f);
  // And from the floor's side, pointing down into it.
  auto fromFloor = World().Contacts(*floor.GetComponent<engine::Collider>());
  ASSERT_EQ(fromFloor.size(), 1u);
  EXPECT_EQ(fromFloor[0].gameObject.Get(), &ball.gameObject());
  EXPECT_NEAR(fromFloor[0].normal.y, -1.0f, 1e-3f);
}

TEST_F(PhysicsTest, DestroyingBodiesAndCollidersMidSceneKeepsTheWorldSound) {
  CreateFloor(0);
  PhysicsBody& a = CreateBall("A", {0, 2, 0});
  PhysicsBody& b = CreateBall("B", {0, 4, 0});
  RunFor(0.5f);
  engine::DestroyNow(*a.GetComponent<engine::Collider>());  // the body stays, shapeless
  engine::Destroy(b.gameObject());
  RunFor(1.0f);
  EXPECT_EQ(World().ColliderCount(), 1u);  // the floor
  // Only A's body is left; the floor has a collider but no body, so it counts above and not here.
  EXPECT_EQ(World().BodyCount(), 1u);
  EXPECT_LT(a.transform().Position().y, -1.0f);  // no shape: nothing holds it up
}

TEST_F(PhysicsTest, ContactRecordsAndCollidersServeTheToolkitsLayerTest) {
  GameObject& floor = CreateFloor(0);
  floor.Layer(8);
  PhysicsBody& ball = CreateBall("Ball", {0, 1, 0});
  RunFor(2.0f);
  const auto contacts = World().Contacts(*ball.GetComponent<engine::Collider>());
  ASSERT_EQ(contacts.size(), 1u);
  // A contact record answers with the layer of the other object, the floor's 8, and not with the
  // ball's own 0.
  EXPECT_TRUE(Pelmor::PelmorExtensions::CompareLayer(engine::LayerMask::Of(8), contacts[0]));
  EXPECT_FALSE(Pelmor::PelmorExtensions::CompareLayer(engine::LayerMask::Of(0), contacts[0]));
  EXPECT_TRUE(Pelmor::PelmorExtensions::CompareLayer(engine::LayerMask::Of(8), *contacts[0].collider));
  EXPECT_TRUE(Pelmor::PelmorExtensions::CompareLayer(engine::LayerMask::Of(0), *ball.GetComponent<engine::Collider>()));
}

}  // namespace
