/*
 * Tests the overlap and ray functions directly on placed shapes, with no world or application.
 * Small builders make the shapes, and tables pair them with answers worked out by hand, mostly
 * just on either side of touching. Overlaps are asked in both orders and again through the form
 * that returns a nearness, so the answers must agree with each other as well as with the table.
 */
#include "engine/physics/ShapeQueries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Transform.h"

namespace {

using engine::ColliderGeometry;
using engine::PlacedShape;
using Kind = ColliderGeometry::Kind;

// Leaves the rotation at its default, which makes no difference to a sphere.
PlacedShape Sphere(glm::vec3 at, float radius) {
  PlacedShape s;
  s.geometry.kind = Kind::Sphere;
  s.geometry.radius = radius;
  s.position = at;
  return s;
}
// The axis is 0, 1 or 2 for x, y or z. The height includes both caps, so the core segment is
// height - 2 x radius long: a height of 2 with radius 0.5 leaves a core of 1.
PlacedShape Capsule(glm::vec3 at, int axis, float radius, float height) {
  PlacedShape s;
  s.geometry.kind = Kind::Capsule;
  s.geometry.axis = axis;
  s.geometry.radius = radius;
  s.geometry.height = height;
  s.position = at;
  return s;
}
// Takes half extents, unlike BoxCollider's Size, which is the full edge length. The yaw turns the
// box about y, so only its reach in x and z changes.
PlacedShape Box(glm::vec3 at, glm::vec3 half, float yawDegrees = 0) {
  PlacedShape s;
  s.geometry.kind = Kind::Box;
  s.geometry.halfExtents = half;
  s.position = at;
  s.rotation = engine::EulerToQuat({0, yawDegrees, 0});
  return s;
}

// Two shapes, the extra gap that may still count as overlap, and the expected answer.
struct OverlapCase {
  const char* name;
  PlacedShape a, b;
  float slop;
  bool overlap;
};

TEST(ShapeQueries, OverlapOfEveryPairOfShapeKinds) {
  // Used for the last case: a box of half size 0.5 turned by 45 degrees reaches 0.707 along x, so
  // with its centre at 0.707 + 0.52 its edge stops at x = 0.52, just short of the other's face at
  // 0.5.
  const float r2 = std::sqrt(2.0f);
  // Touching counts as overlap: radii 0.5 and 0.4 meet at 0.9 and are apart at 0.91, a gap of 0.01
  // that a slop of 0.02 closes. For the parallel capsules the cores decide: shifted by 0.9 along y
  // they still lie side by side, 0.99 apart, which is less than 1. Shifted by 1.5 their ends are
  // 0.5 apart in y as well, about 1.11 in all, so they miss. The standing capsule's base is half
  // its height of 1.5 below its centre, so 0.76 leaves a gap of 0.01 and 0.8 one of 0.05.
  const OverlapCase cases[] = {
      {"spheres touching", Sphere({0, 0, 0}, 0.5f), Sphere({0.9f, 0, 0}, 0.4f), 0, true},
      {"spheres apart", Sphere({0, 0, 0}, 0.5f), Sphere({0.91f, 0, 0}, 0.4f), 0, false},
      {"spheres within slop", Sphere({0, 0, 0}, 0.5f), Sphere({0.91f, 0, 0}, 0.4f), 0.02f, true},
      // Capsule core from y = -0.5 to 0.5.
      {"sphere over the capsule's cap", Capsule({0, 0, 0}, 1, 0.5f, 2), Sphere({0, 1.4f, 0}, 0.5f), 0, true},
      {"sphere above the cap", Capsule({0, 0, 0}, 1, 0.5f, 2), Sphere({0, 2, 0}, 0.5f), 0, false},
      {"sphere touching the side", Capsule({0, 0, 0}, 1, 0.5f, 2), Sphere({1, 0.3f, 0}, 0.5f), 0, true},
      {"sphere beside the side", Capsule({0, 0, 0}, 1, 0.5f, 2), Sphere({1.01f, 0.3f, 0}, 0.5f), 0, false},
      {"sphere within slop of the side", Capsule({0, 0, 0}, 1, 0.5f, 2), Sphere({1.01f, 0.3f, 0}, 0.5f), 0.02f, true},
      // Crossed capsules, one along x, one along z, 0.4 apart at best.
      {"crossed capsules touching", Capsule({0, 0, 0}, 0, 0.2f, 2), Capsule({0, 0.4f, 0}, 2, 0.2f, 2), 0, true},
      {"crossed capsules apart", Capsule({0, 0, 0}, 0, 0.2f, 2), Capsule({0, 0.5f, 0}, 2, 0.2f, 2), 0, false},
      {"parallel capsules side by side", Capsule({0, 0, 0}, 1, 0.5f, 2), Capsule({0.99f, 0.9f, 0}, 1, 0.5f, 2), 0, true},
      {"parallel capsules end to end", Capsule({0, 0, 0}, 1, 0.5f, 2), Capsule({0.99f, 1.5f, 0}, 1, 0.5f, 2), 0, false},
      // Box of half size 1: faces at +-1, corner at (1, 1, 1).
      {"sphere on a face", Box({0, 0, 0}, {1, 1, 1}), Sphere({1.5f, 0, 0}, 0.5f), 0, true},
      {"sphere off a face", Box({0, 0, 0}, {1, 1, 1}), Sphere({1.6f, 0, 0}, 0.5f), 0, false},
      {"sphere off a corner", Box({0, 0, 0}, {1, 1, 1}), Sphere({1.3f, 1.3f, 1.3f}, 0.5f), 0, false},  // 0.52
      {"sphere on a corner", Box({0, 0, 0}, {1, 1, 1}), Sphere({1.28f, 1.28f, 1.28f}, 0.5f), 0, true},  // 0.485
      {"sphere inside a box", Box({0, 0, 0}, {1, 1, 1}), Sphere({0.2f, 0, 0}, 0.1f), 0, true},
      // Turned 45 degrees, the box's edge reaches x = sqrt 2.
      {"sphere at a turned box's edge", Box({0, 0, 0}, {1, 1, 1}, 45), Sphere({1.5f, 0, 0}, 0.1f), 0, true},
      {"sphere off a turned box's edge", Box({0, 0, 0}, {1, 1, 1}, 45), Sphere({1.6f, 0, 0}, 0.1f), 0, false},
      // An animal's trigger standing on the floor, and hovering above it.
      {"capsule on the floor", Box({0, -0.5f, 0}, {10, 0.5f, 10}), Capsule({3, 0.75f, 2}, 1, 0.49f, 1.5f), 0, true},
      {"capsule over the floor", Box({0, -0.5f, 0}, {10, 0.5f, 10}), Capsule({3, 0.76f, 2}, 1, 0.49f, 1.5f), 0, false},
      {"capsule within slop of the floor", Box({0, -0.5f, 0}, {10, 0.5f, 10}), Capsule({3, 0.76f, 2}, 1, 0.49f, 1.5f),
       0.02f, true},
      {"capsule beyond slop of the floor", Box({0, -0.5f, 0}, {10, 0.5f, 10}), Capsule({3, 0.8f, 2}, 1, 0.49f, 1.5f),
       0.02f, false},
      // A capsule along z past the box edge at x = y = 1: 0.3 sqrt 2 = 0.424 away.
      {"capsule past an edge", Box({0, 0, 0}, {1, 1, 1}), Capsule({1.3f, 1.3f, 0}, 2, 0.4f, 4), 0, false},
      {"capsule on an edge", Box({0, 0, 0}, {1, 1, 1}), Capsule({1.3f, 1.3f, 0}, 2, 0.45f, 4), 0, true},
      {"capsule through a box", Box({0, 0, 0}, {1, 1, 1}), Capsule({0, 0, 0}, 0, 0.1f, 10), 0, true},
      {"capsule end near a box", Box({0, 0, 0}, {1, 1, 1}), Capsule({3.05f, 0, 0}, 0, 0.5f, 3), 0, false},
      // Boxes of half size 0.5.
      {"boxes face to face", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), Box({1, 0, 0}, {0.5f, 0.5f, 0.5f}), 0, true},
      {"boxes apart", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), Box({1.01f, 0, 0}, {0.5f, 0.5f, 0.5f}), 0, false},
      {"boxes within slop", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), Box({1.01f, 0, 0}, {0.5f, 0.5f, 0.5f}), 0.02f, true},
      // The turned box's edge reaches 0.5 sqrt 2 = 0.707 towards the other.
      {"turned box's edge in", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), Box({1.2f, 0, 0}, {0.5f, 0.5f, 0.5f}, 45), 0, true},
      {"turned box's edge out", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), Box({1.22f, 0, 0}, {0.5f, 0.5f, 0.5f}, 45), 0,
       false},
      {"box inside a box", Box({0, 0, 0}, {2, 2, 2}), Box({0.1f, 0, 0}, {0.5f, 0.5f, 0.5f}, 30), 0, true},
      {"corner diagonal apart", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), Box({r2 * 0.5f + 0.52f, r2 * 0.5f + 0.52f, 0},
                                                                          {0.5f, 0.5f, 0.5f}, 45), 0, false},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine::ShapesOverlap(c.a, c.b, c.slop), c.overlap);
    // The shape kinds differ in many cases, so swapping the arguments shows that a capsule against
    // a box gives the same answer as a box against a capsule.
    EXPECT_EQ(engine::ShapesOverlap(c.b, c.a, c.slop), c.overlap);  // either order
    // The one-test form gives both answers of the two tests.
    using engine::Nearness;
    // Strict overlap is asked first and wins; the slop matters only when that fails. Spheres with
    // a gap of 0.01 and a slop of 0.02 fail the first test and pass the second, which makes them
    // WithinSlop. With a slop of 0 only the two outer answers are expected.
    const Nearness expected = engine::ShapesOverlap(c.a, c.b)          ? Nearness::Overlapping
                              : engine::ShapesOverlap(c.a, c.b, c.slop) ? Nearness::WithinSlop
                                                                        : Nearness::Apart;
    EXPECT_EQ(engine::ShapesNearness(c.a, c.b, c.slop), expected);
    EXPECT_EQ(engine::ShapesNearness(c.b, c.a, c.slop), expected);
  }
}

// A ray against one shape. The distance and normal are compared only when a hit is expected, so
// the misses leave them at zero.
struct RayCase {
  const char* name;
  PlacedShape shape;
  glm::vec3 origin, direction;
  float maxDistance;
  bool hits;
  float distance;
  glm::vec3 normal;  // zero: not checked
};

TEST(ShapeQueries, RayEntersShapesWhereGeometrySays) {
  // The directions all have length 1, so distances are in world units. A ray that starts inside a
  // shape is expected to miss, for all three kinds, because only entering a surface counts. The
  // turned box is met at its edge, 5 - 1.414 = 3.586 away, where two faces join and either normal
  // would do, so none is given.
  const RayCase cases[] = {
      {"sphere head on", Sphere({0, 0, 5}, 1), {0, 0, 0}, {0, 0, 1}, 100, true, 4, {0, 0, -1}},
      {"sphere from inside", Sphere({0, 0, 5}, 1), {0, 0, 5.5f}, {0, 0, 1}, 100, false, 0, {}},
      {"sphere behind", Sphere({0, 0, 5}, 1), {0, 0, 0}, {0, 0, -1}, 100, false, 0, {}},
      {"sphere out of reach", Sphere({0, 0, 5}, 1), {0, 0, 0}, {0, 0, 1}, 3.9f, false, 0, {}},
      // Capsule along y at z = 5: side at z = 4.5, top at y = 1.
      {"capsule side", Capsule({0, 0, 5}, 1, 0.5f, 2), {0, 0, 0}, {0, 0, 1}, 100, true, 4.5f, {0, 0, -1}},
      {"capsule top", Capsule({0, 0, 5}, 1, 0.5f, 2), {0, 5, 5}, {0, -1, 0}, 100, true, 4, {0, 1, 0}},
      // At height 0.8 the ray meets the cap: 0.3 above its centre, so 0.4 in front of it.
      {"capsule cap edge", Capsule({0, 0, 5}, 1, 0.5f, 2), {0, 0.8f, 0}, {0, 0, 1}, 100, true, 4.6f, {0, 0.6f, -0.8f}},
      {"capsule along its axis", Capsule({0, 0, 5}, 2, 0.5f, 2), {0, 0, 0}, {0, 0, 1}, 100, true, 4, {0, 0, -1}},
      {"capsule from inside", Capsule({0, 0, 5}, 1, 0.5f, 2), {0, 0.5f, 5}, {1, 0, 0}, 100, false, 0, {}},
      {"box face", Box({0, 0, 5}, {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 100, true, 4, {0, 0, -1}},
      {"box from below", Box({0, 0, 5}, {1, 1, 1}), {0.5f, -3, 5}, {0, 1, 0}, 100, true, 2, {0, -1, 0}},
      {"box missed beside", Box({0, 0, 5}, {1, 1, 1}), {2, 0, 0}, {0, 0, 1}, 100, false, 0, {}},
      {"box from inside", Box({0, 0, 5}, {1, 1, 1}), {0, 0, 5}, {0, 0, 1}, 100, false, 0, {}},
      {"turned box's edge", Box({0, 0, 5}, {1, 1, 1}, 45), {0, 0, 0}, {0, 0, 1}, 100, true, 5 - std::sqrt(2.0f), {}},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    float distance = -1;
    glm::vec3 normal{0};
    const bool hit = engine::RaycastShape(c.shape, c.origin, c.direction, c.maxDistance, distance, normal);
    // Fatal, because after a wrong answer the distance and normal would have nothing to be
    // compared with.
    ASSERT_EQ(hit, c.hits);
    if (!hit) continue;
    EXPECT_NEAR(distance, c.distance, 1e-4f);
    // Zero can serve as the mark for an unchecked normal since a real one has length 1.
    if (c.normal != glm::vec3(0)) {
      EXPECT_NEAR(normal.x, c.normal.x, 1e-4f);
      EXPECT_NEAR(normal.y, c.normal.y, 1e-4f);
      EXPECT_NEAR(normal.z, c.normal.z, 1e-4f);
    }
  }
}

}  // namespace
