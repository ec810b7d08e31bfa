/*
 * Checks the helpers that pick random points on the walkable surface: tests lay floors in code,
 * call a helper and compare its point with what NavSurface::Current() reports. The fixture starts
 * the app and seeds Random, so draws repeat from run to run. The zero vector stands for a pick
 * that found nothing; floor tops lie above y 0, so a found point can't be mistaken for it.
 */
#include <gtest/gtest.h>

#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavSurface.h"
#include "support/AppFixture.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/PelmorExtensions.h"

namespace {

using engine::GameObject;
using engine::NavAgent;
using engine::NavSurface;
using engine::Random;
using Pelmor::PelmorExtensions;

// Floors sit at y 0 with a height scale of 1, so their top face is half a unit up.
constexpr float kFloorTop = 0.5f;

class NavUtilitiesTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    Random::Seed(7);
  }
  static engine::NavFloor& Floor(const glm::vec3& position, const glm::vec3& scale, int area = 0) {
    GameObject& go = GameObject::Create("Floor");
    go.transform().Position(position);
    go.transform().LocalScale(scale);
    auto& floor = go.AddComponent<engine::NavFloor>();
    floor.area = area;
    return floor;
  }
  static engine::Transform& At(const glm::vec3& position) {
    GameObject& go = GameObject::Create("Spot");
    go.transform().Position(position);
    return go.transform();
  }
  static NavAgent& AgentAt(const glm::vec3& position) { return At(position).gameObject().AddComponent<NavAgent>(); }
};

TEST_F(NavUtilitiesTest, RandomNavmeshLocationPicksWalkablePointsNearTheTransform) {
  Floor({0, 0, 0}, {10, 1, 6});
  engine::Transform& spot = At({1, kFloorTop, 0});
  constexpr float radius = 3;
  int zeros = 0;
  for (int i = 0; i < 200; ++i) {
    const glm::vec3 p = PelmorExtensions::RandomNavmeshLocation(spot, radius);
    if (p == glm::vec3(0)) {
      ++zeros;
      continue;
    }
    // Within the radius of a point within the radius of the transform.
    EXPECT_LE(glm::distance(p, spot.Position()), 2 * radius);
    EXPECT_TRUE(NavSurface::Current().SamplePosition(p, 0.01f, 1)) << p.x << ", " << p.z;
  }
  // Points of the ball far above or below the floor find nothing; most find the floor.
  EXPECT_LT(zeros, 100);
}

TEST_F(NavUtilitiesTest, RandomNavmeshLocationGivesTheZeroVectorWithoutWalkableSurfaceNearby) {
  struct Case {
    const char* what;
    glm::vec3 floorAt;
    int area;
    glm::vec3 from;
  };
  // The floor ends at x 5 and z 3, far out of reach from (60, 60) with radius 3. The second case
  // stands right on its floor, so the area alone can rule it out.
  const Case cases[] = {
      {"far from the floor", {0, 0, 0}, 0, {60, kFloorTop, 60}},
      {"on a floor of another area than the first", {0, 0, 0}, 1, {0, kFloorTop, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene per case keeps the previous case's floor from being found.
    app->NewScene(c.what);
    Floor(c.floorAt, {10, 1, 6}, c.area);
    engine::Transform& spot = At(c.from);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(PelmorExtensions::RandomNavmeshLocation(spot, 3), glm::vec3(0));
  }
  app->NewScene("no floors");
  EXPECT_EQ(PelmorExtensions::RandomNavmeshLocation(At({0, 0, 0}), 3), glm::vec3(0));
}

TEST_F(NavUtilitiesTest, RandomNavmeshLocationOfAnAgentBecomesItsDestination) {
  Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& agent = AgentAt({-2, kFloorTop, 0});
  glm::vec3 picked{0};
  // One draw may miss, so it is retried. The loop ends at the first hit, because a later draw
  // would replace the destination compared below.
  for (int i = 0; i < 20 && picked == glm::vec3(0); ++i) picked = PelmorExtensions::RandomNavmeshLocation(agent, 3);
  ASSERT_NE(picked, glm::vec3(0));
  EXPECT_EQ(agent.Destination(), picked);
  EXPECT_TRUE(agent.HasPath());
}

TEST_F(NavUtilitiesTest, RandomNavmeshLocationOfAStrandedAgentSendsItToTheOrigin) {
  Floor({0, 0, 0}, {10, 1, 6});
  NavAgent& agent = AgentAt({3, kFloorTop, 2});
  agent.Warp({40, kFloorTop, 0});  // off the surface: the draw around it finds nothing
  // The miss isn't filtered out: the zero vector is returned and also becomes the destination.
  EXPECT_EQ(PelmorExtensions::RandomNavmeshLocation(agent, 3), glm::vec3(0));
  EXPECT_EQ(agent.Destination(), glm::vec3(0));
}

TEST_F(NavUtilitiesTest, RandomNavmeshLocationOfAMissingAgentGivesTheZeroVector) {
  Floor({0, 0, 0}, {10, 1, 6});
  // The agent stands mid-floor, so a zero result below comes from its absence and not from a lack
  // of surface.
  NavAgent& agent = AgentAt({0, kFloorTop, 0});
  engine::Ref<NavAgent> gone(agent);
  engine::DestroyNow(agent.gameObject());
  EXPECT_EQ(PelmorExtensions::RandomNavmeshLocation(gone, 3), glm::vec3(0));
  EXPECT_EQ(PelmorExtensions::RandomNavmeshLocation(engine::Ref<NavAgent>(), 3), glm::vec3(0));
}

TEST_F(NavUtilitiesTest, RandomNavMeshPositionMixesTheCornersOfOneRandomTriangle) {
  Floor({0, 0, 0}, {10, 1, 6});
  const engine::NavTriangulation& mesh = NavSurface::Current().Triangulation();
  const int count = static_cast<int>(mesh.indices.size());
  ASSERT_GE(count, 6);
  for (uint32_t seed : {1u, 2u, 3u, 99u}) {
    SCOPED_TRACE(seed);
    Random::Seed(seed);
    // Repeats the helper's draws in the same order: triangle, u, w. With 6 indices there are 2
    // triangles, so the draw is 0 or 1 and a is 0 or 3, the position of the first corner.
    const int a = Random::Range(0, count / 3) * 3;
    const float u = Random::Value(), w = Random::Value();
    auto v = [&](int i) { return mesh.vertices[static_cast<size_t>(mesh.indices[static_cast<size_t>(i)])]; };
    // Moves from the first corner towards the second by u, then from there towards the third by w.
    // With both at 0.5 the corners weigh 0.25, 0.25 and 0.5; the weights add up to 1, so the point
    // stays inside the triangle.
    const glm::vec3 expected = v(a) + (v(a + 1) - v(a)) * u + (v(a + 2) - (v(a) + (v(a + 1) - v(a)) * u)) * w;

    Random::Seed(seed);
    const glm::vec3 got = CommonPelmor::RandomNavMeshPosition();
    EXPECT_NEAR(got.x, expected.x, 1e-4f);
    EXPECT_NEAR(got.y, expected.y, 1e-4f);
    EXPECT_NEAR(got.z, expected.z, 1e-4f);
    // The walkable surface is one convex rectangle, so any mix of its vertices lies on it.
    EXPECT_TRUE(NavSurface::Current().SamplePosition(got, 0.06f, 1));
  }
}

TEST_F(NavUtilitiesTest, RandomNavMeshPositionStaysOnAnLShapedFloor) {
  // Corners of neighbouring triangles mixed together once put about one point in twenty off
  // the floor, in the notch of the L.
  Floor({0, 0, 0}, {10, 1, 2});
  // The first floor covers x -5 to 5 and z -1 to 1, this one x -5 to -3 and z 1 to 7. They meet at
  // z 1, and the notch lies beyond x -3 and z 1.
  Floor({-4, 0, 4}, {2, 1, 6});
  Random::Seed(7);
  int off = 0;
  for (int i = 0; i < 2000; ++i) {
    const glm::vec3 p = CommonPelmor::RandomNavMeshPosition();
    if (!NavSurface::Current().SamplePosition(p, 0.06f)) ++off;
  }
  EXPECT_EQ(off, 0);
}

TEST_F(NavUtilitiesTest, RandomNavMeshPositionWithoutASurfaceGivesTheZeroVector) {
  EXPECT_EQ(CommonPelmor::RandomNavMeshPosition(), glm::vec3(0));
}

}  // namespace
