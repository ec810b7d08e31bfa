/*
 * Casts rays into small scenes and checks which collider is hit, where, and in what order. Most
 * tests place boxes along the z axis and shoot one shared ray through them, so each hit distance
 * is the z of a near face. Queries need no step after a collider is created, resized or disabled,
 * but one after its transform has moved.
 */
#include <gtest/gtest.h>

#include "physics/PhysicsFixture.h"

namespace {

using engine::GameObject;
using engine::LayerMask;
using engine::Ray;
using herd::test::PhysicsTest;

// Starts at the origin with a direction of length 1, so a distance along it equals the z of the
// hit point.
const Ray kAlongZ{{0, 0, 0}, {0, 0, 1}};

TEST_F(PhysicsTest, RayHitsTheNearFaceOfABox) {
  GameObject& box = CreateBox("Box", {0, 0, 5}, {2, 2, 2});
  auto hit = World().Raycast(kAlongZ);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider.Get(), box.GetComponent<engine::Collider>());
  // Size is the full edge length: a box of 2 centred at z = 5 has its near face at z = 4.
  EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
  EXPECT_NEAR(hit->point.z, 4.0f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
}

TEST_F(PhysicsTest, RayHitsTheCurvedSideOfASphere) {
  CreateSphere("Ball", {0, 0, 5}, 1.0f);
  // Offset by half the radius: enters at z = 5 - sqrt(1 - 0.25).
  auto hit = World().Raycast({{0.5f, 0, 0}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5 - std::sqrt(0.75f), 1e-4f);
  // The normal is the hit point minus the centre, divided by the radius of 1, so x keeps the ray's
  // offset of 0.5.
  EXPECT_NEAR(hit->normal.x, 0.5f, 1e-4f);
  EXPECT_NEAR(hit->normal.z, -std::sqrt(0.75f), 1e-4f);
}

// The boxes are created out of order, so the sorted result cannot come from the order of creation.
TEST_F(PhysicsTest, RaycastAllListsEveryColliderNearestFirst) {
  CreateBox("Far", {0, 0, 15}, {2, 2, 2});
  CreateBox("Near", {0, 0, 5}, {2, 2, 2});
  CreateBox("Middle", {0, 0, 10}, {2, 2, 2});
  auto hits = World().RaycastAll(kAlongZ);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider->Name(), "Near");
  EXPECT_EQ(hits[1].collider->Name(), "Middle");
  EXPECT_EQ(hits[2].collider->Name(), "Far");
  EXPECT_NEAR(hits[1].distance, 9.0f, 1e-3f);
  EXPECT_EQ(World().Raycast(kAlongZ)->collider->Name(), "Near");
  // The near faces are at 4, 9 and 14, so a reach of 9.5 takes in two of them.
  EXPECT_EQ(World().RaycastAll(kAlongZ, 9.5f).size(), 2u);
}

struct FilterCase {
  const char* name;
  LayerMask mask;
  bool includeTriggers;
  const char* expected;  // nullptr: no hit
};
// Each expects the nearest box that passes the filter, out of Trigger at 4, Layer8 at 9 and Far at
// 14. Layers wrap at the mask's 32 bits: 40 - 32 = 8.
const FilterCase kFilterCases[] = {
    {"everything", LayerMask::All(), true, "Trigger"},
    {"no triggers", LayerMask::All(), false, "Layer8"},
    {"not layer 8, no triggers", LayerMask{~(1u << 8)}, false, "Far"},
    {"layer 8 only", LayerMask::Of(8), true, "Layer8"},
    {"layer 40 is layer 8", LayerMask::Of(40), true, "Layer8"},
    {"nothing", LayerMask{0}, true, nullptr},
};

TEST_F(PhysicsTest, RaycastFiltersByLayerMaskAndTriggerFlag) {
  CreateBox("Trigger", {0, 0, 5}, {2, 2, 2}, /*trigger=*/true);
  CreateBox("Layer8", {0, 0, 10}, {2, 2, 2}).Layer(8);
  CreateBox("Far", {0, 0, 15}, {2, 2, 2});
  for (const FilterCase& c : kFilterCases) {
    SCOPED_TRACE(c.name);
    auto hit = World().Raycast(kAlongZ, 100.0f, c.mask, c.includeTriggers);
    if (!c.expected) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->Name(), c.expected);
  }
}

TEST_F(PhysicsTest, RayStopsAtItsMaximumDistance) {
  CreateBox("Box", {0, 0, 5}, {2, 2, 2});
  // The face is 4 away, so 3.9 and 4.1 lie just on either side of it.
  EXPECT_FALSE(World().Raycast(kAlongZ, 3.9f));
  EXPECT_TRUE(World().Raycast(kAlongZ, 4.1f));
}

TEST_F(PhysicsTest, RaySeesNewCollidersAtOnceAndMovedOnesAfterTheStep) {
  GameObject& box = CreateBox("Box", {0, 0, 5}, {2, 2, 2});
  EXPECT_TRUE(World().Raycast(kAlongZ));  // no step in between
  box.transform().Position({0, 10, 5});
  Step();
  EXPECT_FALSE(World().Raycast(kAlongZ));
  // The box is still centred at y = 10. With a height of 30 it spans y = -5 to 25 and crosses the
  // ray again.
  box.GetComponent<engine::BoxCollider>()->Size({2, 30, 2});  // a setter places it at once
  EXPECT_TRUE(World().Raycast(kAlongZ));
  box.GetComponent<engine::Collider>()->Enabled(false);
  EXPECT_FALSE(World().Raycast(kAlongZ));
}

TEST_F(PhysicsTest, RayFiltersEachColliderOfABodyByItsOwnLayer) {
  GameObject& body = GameObject::Create("Body");
  // Kinematic, so the step below does not let the body and its two boxes fall out of the ray's
  // path.
  body.AddComponent<engine::PhysicsBody>().IsKinematic(true);
  GameObject& front = CreateBox("Front", {0, 0, 5}, {2, 2, 2});
  GameObject& back = CreateBox("Back", {0, 0, 10}, {2, 2, 2});
  front.Layer(8);
  back.Layer(9);
  front.transform().SetParent(&body.transform());
  back.transform().SetParent(&body.transform());
  Step();
  EXPECT_EQ(World().Raycast(kAlongZ)->collider->Name(), "Front");
  // Both boxes belong to one body, so the filter has to skip Front alone and carry on to Back
  // behind it; dropping the whole body would find nothing.
  auto hit = World().Raycast(kAlongZ, 100.0f, LayerMask::Of(9));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->Name(), "Back");
  EXPECT_NEAR(hit->distance, 9.0f, 1e-3f);
  EXPECT_EQ(World().RaycastAll(kAlongZ).size(), 2u);
}

TEST_F(PhysicsTest, WorldBoundsFollowScaleAndRotation) {
  GameObject& go = GameObject::Create("Capsule");
  go.transform().Position({1, 2, 3});
  go.transform().LocalScale({2, 3, 1});
  go.transform().EulerAngles({0, 0, 90});  // the capsule's axis now lies along x
  auto& capsule = go.AddComponent<engine::CapsuleCollider>();
  // Radius 0.5 x 2 (largest of x and z scales) = 1, height 2 x 3 = 6.
  const engine::Bounds b = capsule.WorldBounds();
  // Half the height of 6 on each side of x = 1 gives -2 to 4.
  EXPECT_NEAR(b.min.x, 1 - 3, 1e-4f);
  EXPECT_NEAR(b.max.x, 1 + 3, 1e-4f);
  EXPECT_NEAR(b.min.y, 2 - 1, 1e-4f);
  EXPECT_NEAR(b.max.z, 3 + 1, 1e-4f);
  // The world sees the same capsule: a ray down through x = 3.9 meets its far end cap.
  auto hit = World().Raycast({{3.9f, 10, 3}, {0, -1, 0}});
  ASSERT_TRUE(hit);
  // The cap's centre is at x = 3, so 0.9 further out the surface is sqrt(1 - 0.81) = 0.44 above
  // the axis at y = 2.
  EXPECT_GT(hit->point.y, 2.0f);
  EXPECT_FALSE(World().Raycast({{4.1f, 10, 3}, {0, -1, 0}}));
}

}  // namespace
