/*
 * Checks the generated vertices and indices of the primitive shapes: size, winding, normals,
 * curvature and the lowest segment count, plus the mapping between shapes and names. The first two
 * tests walk the kExtents table, so a new shape is covered by them once it has a row there. Meshes
 * are built and measured in memory, without an app or a scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/mesh/PrimitiveMesh.h"

namespace {

using engine::MeshShape;

// The lowest and highest corner of a shape's bounding box. Flat shapes have equal values on the
// axis they do not extend along.
struct Extent {
  MeshShape shape;
  glm::vec3 min, max;
};

// The sizes a collider of the same shape and default size has.
constexpr Extent kExtents[] = {
    {MeshShape::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {MeshShape::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {MeshShape::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {MeshShape::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {MeshShape::Cone, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {MeshShape::Plane, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
    {MeshShape::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
};

TEST(PrimitiveMesh, FillsItsDocumentedBounds) {
  for (const Extent& e : kExtents) {
    SCOPED_TRACE(std::string(engine::MeshShapeName(e.shape)));
    const engine::MeshData mesh = engine::BuildPrimitiveMesh(e.shape);
    ASSERT_FALSE(mesh.Indices.empty());
    // Start far outside any expected mesh and inverted, so the first vertex replaces both.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const engine::MeshVertex& v : mesh.Vertices) {
      lo = glm::min(lo, v.Position);
      hi = glm::max(hi, v.Position);
    }
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(lo[a], e.min[a], 1e-5f) << "axis " << a;
      EXPECT_NEAR(hi[a], e.max[a], 1e-5f) << "axis " << a;
    }
  }
}

// Winding and normals are checked separately from size, because a mesh with flipped triangles
// still fills its bounds.
TEST(PrimitiveMesh, TrianglesFaceOutwardAlongTheirNormals) {
  for (const Extent& e : kExtents) {
    SCOPED_TRACE(std::string(engine::MeshShapeName(e.shape)));
    const engine::MeshData mesh = engine::BuildPrimitiveMesh(e.shape);
    ASSERT_EQ(mesh.Indices.size() % 3, 0u);
    for (const engine::MeshVertex& v : mesh.Vertices) EXPECT_NEAR(glm::length(v.Normal), 1, 1e-5f);
    const glm::vec3 centre = (e.min + e.max) * 0.5f;
    for (std::size_t i = 0; i < mesh.Indices.size(); i += 3) {
      ASSERT_LT(mesh.Indices[i + 2], mesh.Vertices.size());
      const engine::MeshVertex& a = mesh.Vertices[mesh.Indices[i]];
      const engine::MeshVertex& b = mesh.Vertices[mesh.Indices[i + 1]];
      const engine::MeshVertex& c = mesh.Vertices[mesh.Indices[i + 2]];
      // Counter-clockwise seen from outside: the winding's normal agrees with the vertices'.
      const glm::vec3 face = glm::cross(b.Position - a.Position, c.Position - a.Position);
      // The cross product's length is twice the triangle's area, so this rejects collapsed
      // triangles, for which the direction tests below would mean nothing.
      ASSERT_GT(glm::length(face), 0) << "triangle " << i / 3;
      EXPECT_GT(glm::dot(face, a.Normal + b.Normal + c.Normal), 0) << "triangle " << i / 3;
      // Closed shapes are convex: every face looks away from the middle.
      if (e.shape != MeshShape::Plane && e.shape != MeshShape::Quad) {
        EXPECT_GT(glm::dot(face, (a.Position + b.Position + c.Position) / 3.0f - centre), 0)
            << "triangle " << i / 3;
      }
    }
  }
}

TEST(PrimitiveMesh, RoundShapesStayOnTheirSurface) {
  // Sphere points at radius 0.5; capsule points at 0.5 from its axis segment y in [-0.5, 0.5].
  for (const engine::MeshVertex& v : engine::BuildPrimitiveMesh(MeshShape::Sphere).Vertices)
    EXPECT_NEAR(glm::length(v.Position), 0.5f, 1e-5f);
  for (const engine::MeshVertex& v : engine::BuildPrimitiveMesh(MeshShape::Capsule).Vertices) {
    // The nearest point of the axis segment: a cap vertex at y = 0.9 is measured from y = 0.5, one
    // on the straight side from its own height, which leaves the horizontal distance.
    const glm::vec3 onAxis(0, std::clamp(v.Position.y, -0.5f, 0.5f), 0);
    EXPECT_NEAR(glm::length(v.Position - onAxis), 0.5f, 1e-5f);
    // Both vectors have unit length, so a dot product of 1 means the normal points straight away
    // from the axis point.
    EXPECT_NEAR(glm::dot(glm::normalize(v.Position - onAxis), v.Normal), 1, 1e-4f);
  }
}

// One segment is asked for and three are built: 6 side triangles and 6 cap triangles, 36 indices.
TEST(PrimitiveMesh, SegmentsBelowThreeAreClamped) {
  const engine::MeshData mesh = engine::BuildPrimitiveMesh(MeshShape::Cylinder, 1);
  // Three sides (two triangles each) and two caps of three triangles.
  EXPECT_EQ(mesh.Indices.size(), (3u * 2 + 2 * 3) * 3);
}

// Walks the enum by number up to kMeshShapeCount, so the values must stay contiguous from 0.
// Lookup is case-sensitive, and an unknown name gives nullopt rather than a default shape.
TEST(MeshShapeNames, RoundTripAndRejectUnknownNames) {
  for (int s = 0; s < engine::kMeshShapeCount; ++s) {
    const auto shape = static_cast<MeshShape>(s);
    EXPECT_EQ(engine::MeshShapeFromName(engine::MeshShapeName(shape)), shape);
  }
  EXPECT_EQ(engine::MeshShapeFromName("Capsule"), MeshShape::Capsule);
  EXPECT_EQ(engine::MeshShapeFromName("capsule"), std::nullopt);
  EXPECT_EQ(engine::MeshShapeFromName("Torus"), std::nullopt);
}

}  // namespace
