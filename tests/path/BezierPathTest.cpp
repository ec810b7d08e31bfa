/*
 * Checks smooth paths drawn through anchor points: length, points, tangents and normals by
 * distance and by time, queries past the ends, flattening to a plane and coincident anchors.
 * FromAnchors returns an empty optional when it cannot make a path, and Make unwraps that for the
 * tests that expect one. The curve tests need no app; the holder tests start one because the
 * holder is a component on a game object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/epsilon.hpp>
#include <vector>

#include "engine/path/BezierPath.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/path/PathHolder.h"
#include "support/AppFixture.h"

namespace {

using engine::BezierPath;
using engine::EndOfPath;
using engine::PathSpace;

// Compares each axis on its own, so the distance between the points may exceed eps. A NaN on any
// axis makes it false.
bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) { return glm::all(glm::epsilonEqual(a, b, eps)); }
bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ASSERT cannot be used in a function that returns a value, so a failed build is recorded and a
// plain two-point path returned. The caller can then go on without reading an empty optional.
BezierPath Make(std::vector<glm::vec3> anchors, bool closed = false, PathSpace space = PathSpace::XYZ) {
  auto path = BezierPath::FromAnchors(anchors, closed, space);
  EXPECT_TRUE(path.has_value());
  return path ? *path : *BezierPath::FromAnchors(std::vector<glm::vec3>{{0, 0, 0}, {0, 0, 1}});
}

// A bend to the right and back, in the ground plane, then up a slope.
const std::vector<glm::vec3> kWinding = {{0, 0, 0}, {0, 0, 10}, {8, 0, 16}, {8, 0, 30}, {2, 5, 40}};

TEST(BezierPathTest, FewerThanTwoAnchorsMakeNoPath) {
  EXPECT_FALSE(BezierPath::FromAnchors(std::vector<glm::vec3>{}).has_value());
  EXPECT_FALSE(BezierPath::FromAnchors(std::vector<glm::vec3>{{1, 2, 3}}).has_value());
  // Closing does not make up for the missing anchor.
  EXPECT_FALSE(BezierPath::FromAnchors(std::vector<glm::vec3>{{1, 2, 3}}, true).has_value());
}

TEST(BezierPathTest, StraightPathIsMeasuredAndFramedExactly) {
  BezierPath path = Make({{0, 0, 0}, {0, 0, 10}});
  EXPECT_NEAR(path.Length(), 10, 1e-3);
  EXPECT_EQ(path.SegmentCount(), 1u);
  EXPECT_TRUE(Near(path.PointAtDistance(2.5f), {0, 0, 2.5f}));
  EXPECT_TRUE(Near(path.PointAtTime(0.5f), {0, 0, 5}));
  EXPECT_TRUE(Near(path.TangentAtTime(0.9f), {0, 0, 1}));
  EXPECT_TRUE(Near(path.NormalAtTime(0.3f), {1, 0, 0}));  // the right hand at angle 0
  path.GlobalNormalsAngle(90);
  EXPECT_TRUE(Near(path.NormalAtTime(0.3f), {0, 1, 0}));
  // The result is the distance along the path to the closest point, not the gap to it: (3, 7, 4)
  // is about 7.6 from the path, but its closest point is (0, 0, 4).
  EXPECT_NEAR(path.ClosestDistance({3, 7, 4}), 4, 1e-3);
}

TEST(BezierPathTest, CurvePassesThroughEveryAnchorAtItsDistance) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    BezierPath path = Make(kWinding, closed);
    // A closed path has one more segment, from the last anchor back to the first: five anchors
    // give 5 segments closed and 4 open.
    EXPECT_EQ(path.SegmentCount(), closed ? kWinding.size() : kWinding.size() - 1);
    for (size_t i = 0; i < kWinding.size(); ++i)
      EXPECT_TRUE(Near(path.PointAtDistance(path.AnchorDistance(i)), kWinding[i], 1e-2f)) << i;
    EXPECT_TRUE(Near(path.PointAtTime(0), kWinding.front()));
    EXPECT_TRUE(Near(path.PointAtTime(1), closed ? kWinding.front() : kWinding.back(), 1e-2f));
    // On the closed path this index is one past the last anchor and stands for the end of the
    // closing segment. On the open one it is the last anchor.
    EXPECT_NEAR(path.AnchorDistance(path.SegmentCount()), path.Length(), 1e-4);
  }
}

TEST(BezierPathTest, DistanceIsArcLengthAndFramesAreUnitAndSquare) {
  BezierPath path = Make(kWinding);
  path.GlobalNormalsAngle(37);
  // The chord between two points a small step apart is that step, whatever the bend.
  const float step = 0.25f;
  // Both points of a pair stay on the path, since a pair that crossed the end would no longer be
  // one step apart.
  for (float d = 0; d + step <= path.Length(); d += step) {
    EXPECT_NEAR(glm::length(path.PointAtDistance(d + step) - path.PointAtDistance(d)), step, 5e-3) << d;
    const glm::vec3 t = path.TangentAtDistance(d), n = path.NormalAtDistance(d);
    EXPECT_NEAR(glm::length(t), 1, 1e-4);
    EXPECT_NEAR(glm::length(n), 1, 1e-4);
    EXPECT_NEAR(glm::dot(t, n), 0, 1e-3);
    // The tangent points where the curve goes next.
    EXPECT_GT(glm::dot(t, glm::normalize(path.PointAtDistance(d + step) - path.PointAtDistance(d))), 0.99f);
  }
  float chords = 0;
  for (size_t i = 0; i + 1 < kWinding.size(); ++i) chords += glm::length(kWinding[i + 1] - kWinding[i]);
  // A curve through the anchors cannot be shorter than the straight lines between them, about 46.7
  // here. The upper bound of about 51.4 catches one that swings too wide.
  EXPECT_GE(path.Length(), chords);
  EXPECT_LT(path.Length(), chords * 1.1f);
}

TEST(BezierPathTest, LevelPathKeepsItsNormalUpThroughBends) {
  // A path on the ground that bends left and right: at 90 degrees the normal never leaves Up,
  // at 0 it is the horizontal right hand.
  BezierPath path = Make({{0, 0, 0}, {0, 0, 10}, {-6, 0, 18}, {4, 0, 26}, {4, 0, 40}});
  for (float time = 0; time <= 1; time += 0.05f) {
    const glm::vec3 t = path.TangentAtTime(time), n = path.NormalAtTime(time);
    EXPECT_NEAR(n.y, 0, 1e-3) << time;
    // Up cross tangent is the level right hand: a tangent of (0, 0, 1) gives (1, 0, 0). The path
    // is level, so its tangent is never parallel to Up and the product can be normalized.
    EXPECT_TRUE(Near(n, glm::normalize(glm::cross(glm::vec3(0, 1, 0), t)), 1e-2f)) << time;
  }
  path.GlobalNormalsAngle(90);
  for (float time = 0; time <= 1; time += 0.05f) EXPECT_TRUE(Near(path.NormalAtTime(time), {0, 1, 0})) << time;
}

TEST(BezierPathTest, ClosedPathMeetsItselfWithoutAJump) {
  BezierPath path = Make({{0, 0, 0}, {10, 3, 0}, {10, 6, 10}, {0, 2, 10}}, true);
  // Just short of the end, so the closing segment answers. A distance that wrapped to 0 would
  // compare the start with itself.
  const float end = path.Length() - 1e-3f;
  EXPECT_TRUE(Near(path.PointAtDistance(end), path.PointAtDistance(0), 1e-2f));
  EXPECT_TRUE(Near(path.TangentAtDistance(end), path.TangentAtDistance(0), 1e-2f));
  // This loop does not lie in one plane, so a normal carried round it in small turns need not
  // return to where it began. The join has to be checked for normals too.
  EXPECT_TRUE(Near(path.NormalAtDistance(end), path.NormalAtDistance(0), 2e-2f));
}

TEST(BezierPathTest, EndOfPathDecidesQueriesPastTheEnds) {
  BezierPath path = Make({{0, 0, 0}, {0, 0, 10}});
  struct Case { float distance; EndOfPath end; float z; };
  // The path is 10 long. Loop wraps, so 12 gives 2 and -2 gives 8. Reverse folds back, so 12 gives
  // 10 - 2 = 8, and 23 goes out, back and out again to 3. The NaN and the infinite distance give
  // the start, even though Stop takes 12 to the far end.
  const Case cases[] = {
      {-2, EndOfPath::Stop, 0},    {12, EndOfPath::Stop, 10},    {12, EndOfPath::Loop, 2},
      {-2, EndOfPath::Loop, 8},    {12, EndOfPath::Reverse, 8},  {-2, EndOfPath::Reverse, 2},
      {23, EndOfPath::Reverse, 3}, {NAN, EndOfPath::Loop, 0},    {INFINITY, EndOfPath::Stop, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.distance << " " << int(c.end));
    EXPECT_NEAR(path.PointAtDistance(c.distance, c.end).z, c.z, 1e-2);
    // Time 1 is the full length of 10, so a tenth of the distance asks the same question.
    EXPECT_NEAR(path.PointAtTime(c.distance / 10, c.end).z, c.z, 1e-2);
  }
}

TEST(BezierPathTest, PlanarSpacesFlattenTheAnchors) {
  const std::vector<glm::vec3> anchors = {{0, 1, 2}, {4, 5, 6}, {8, 2, 9}};
  struct Case { PathSpace space; glm::vec3 first, last; };
  // A planar space sets the axis it lacks to 0: {0, 1, 2} becomes {0, 1, 0} in XY and {0, 0, 2} in
  // XZ.
  const Case cases[] = {
      {PathSpace::XYZ, {0, 1, 2}, {8, 2, 9}},
      {PathSpace::XY, {0, 1, 0}, {8, 2, 0}},
      {PathSpace::XZ, {0, 0, 2}, {8, 0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.space));
    BezierPath path = Make(anchors, false, c.space);
    EXPECT_EQ(path.Space(), c.space);
    EXPECT_TRUE(Near(path.PointAtTime(0), c.first));
    EXPECT_TRUE(Near(path.PointAtTime(1), c.last, 1e-2f));
    for (float time = 0; time <= 1; time += 0.1f) {
      const glm::vec3 p = path.PointAtTime(time), n = path.NormalAtTime(time), t = path.TangentAtTime(time);
      if (c.space == PathSpace::XY) {
        // Exact equality works here because a blend of zeros is zero whatever the weights.
        EXPECT_EQ(p.z, 0);
        EXPECT_NEAR(n.z, 0, 1e-4);  // the normal stays in the plane
      }
      if (c.space == PathSpace::XZ) {
        EXPECT_EQ(p.y, 0);
        EXPECT_NEAR(n.y, 0, 1e-4);
      }
      EXPECT_NEAR(glm::dot(n, t), 0, 1e-3);
    }
  }
}

TEST(BezierPathTest, CoincidentAnchorsGiveNoNaN) {
  struct Case { const char* name; std::vector<glm::vec3> anchors; bool closed; float length; };
  // A negative length means that the length is not checked. Doubled anchors add nothing to it, so
  // those paths still measure 10.
  const Case cases[] = {
      {"all on one point", {{1, 2, 3}, {1, 2, 3}}, false, 0},
      {"all on one point, closed", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, true, 0},
      {"a doubled anchor", {{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 10}}, false, 10},
      {"doubled ends", {{0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {0, 0, 10}}, false, 10},
      {"straight up", {{0, 0, 0}, {0, 10, 0}}, false, 10},
      {"out and back", {{0, 0, 0}, {0, 0, 10}, {0, 0, 0}}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BezierPath path = Make(c.anchors, c.closed);
    // On the path that goes straight up, Up and the tangent coincide and their cross product is
    // zero. Normalizing that would give NaN, so the normal needs another source there.
    path.GlobalNormalsAngle(90);
    if (c.length >= 0) {
      EXPECT_NEAR(path.Length(), c.length, 1e-2);
    }
    for (size_t s = 0; s < path.SegmentCount(); ++s) {
      EXPECT_TRUE(Finite(path.Controls(s).first));
      EXPECT_TRUE(Finite(path.Controls(s).second));
    }
    // Starts below 0 and ends above 1 to cover queries past both ends.
    for (float time = -0.1f; time <= 1.1f; time += 0.01f) {
      ASSERT_TRUE(Finite(path.PointAtTime(time))) << time;
      const glm::vec3 t = path.TangentAtTime(time), n = path.NormalAtTime(time);
      ASSERT_TRUE(Finite(t) && Finite(n)) << time;
      EXPECT_NEAR(glm::length(t), 1, 1e-4);
      EXPECT_NEAR(glm::length(n), 1, 1e-4);
    }
    EXPECT_TRUE(std::isfinite(path.ClosestDistance({0, 0, 0})));
  }
  // A path of no length stays on its anchor.
  BezierPath dot = Make({{1, 2, 3}, {1, 2, 3}});
  EXPECT_TRUE(Near(dot.PointAtTime(0.5f), {1, 2, 3}));
  // The anchors give no direction, so the tangent falls back to a unit vector along z.
  EXPECT_TRUE(Near(dot.TangentAtTime(0.5f), {0, 0, 1}));
}

class PathHolderTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

TEST_F(PathHolderTest, AssignmentReplacesThePathAndTellsListeners) {
  auto& holder = engine::GameObject::Create("lane").AddComponent<engine::PathHolder>();
  EXPECT_EQ(holder.Path(), nullptr);
  int changes = 0;
  // Adds 10 when the holder has a path and 1 when it has none, so a total of 11 means one call of
  // each kind, each made after the new value was in place.
  holder.pathChanged.AddListener([&](engine::PathHolder& h) { changes += h.Path() ? 10 : 1; });
  holder.Path(BezierPath::FromAnchors(std::vector<glm::vec3>{{0, 0, 0}, {0, 0, 4}}));
  ASSERT_NE(holder.Path(), nullptr);
  EXPECT_NEAR(holder.Path()->Length(), 4, 1e-3);
  holder.transform().Position({100, 0, 0});  // the path stays where it was built
  EXPECT_TRUE(Near(holder.Path()->PointAtTime(0), {0, 0, 0}));
  // A single anchor yields an empty optional. Assigning it clears the holder and still tells the
  // listeners.
  holder.Path(BezierPath::FromAnchors(std::vector<glm::vec3>{{0, 0, 0}}));
  EXPECT_EQ(holder.Path(), nullptr);
  EXPECT_EQ(changes, 11);
}

}  // namespace
