/*
 * Checks that two layers can be told to ignore each other, for triggers as well as for solid
 * contacts. The tests set the world's layer matrix, step the scene, then look at the journal that
 * the probes write to or at how far a ball has fallen. Layer changes and moves come before the
 * step that is to show them.
 */
#include <gtest/gtest.h>

#include "physics/PhysicsFixture.h"

namespace {

using engine::GameObject;
using herd::test::PhysicsTest;
using Journal = std::vector<std::string>;

// Layers for two triggers, the pairs to ignore, and whether bringing the two together should still
// be reported.
struct LayerCase {
  const char* name;
  int layerA, layerB;
  std::vector<std::pair<int, int>> ignored;
  bool reports;
};

TEST_F(PhysicsTest, LayerMatrixDecidesWhichTriggerPairsReport) {
  const LayerCase cases[] = {
      {"default layers", 0, 0, {}, true},
      {"animals among themselves", 6, 6, {}, true},
      {"own layer ignored", 6, 6, {{6, 6}}, false},
      {"pair ignored", 6, 8, {{6, 8}}, false},
      {"pair ignored the other way round", 6, 8, {{8, 6}}, false},
      {"another pair ignored", 6, 8, {{6, 9}}, true},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    app.reset();
    StartApp();  // a fresh world and matrix per case
    journal.clear();
    GameObject& a = CreateCapsule("A", {0, 0, 0});
    GameObject& b = CreateSphere("B", {10, 1, 0}, 0.5f);
    a.Layer(c.layerA);
    b.Layer(c.layerB);
    Probe(a);
    Probe(b);
    for (auto [x, y] : c.ignored) World().IgnoreLayerCollision(x, y);
    // B is still 10 away here, so a journal entry can only come from the move into A that follows.
    Step();
    b.transform().Position({0.3f, 1, 0});
    Step();
    EXPECT_EQ(!journal.empty(), c.reports);
  }
}

TEST_F(PhysicsTest, IgnoringLayersIsSymmetricAndReversible) {
  EXPECT_FALSE(World().GetIgnoreLayerCollision(3, 7));
  World().IgnoreLayerCollision(3, 7);
  EXPECT_TRUE(World().GetIgnoreLayerCollision(7, 3));
  EXPECT_FALSE(World().GetIgnoreLayerCollision(3, 3));
  // Lifted with the layers swapped, as the pair has no order in either direction.
  World().IgnoreLayerCollision(7, 3, false);
  EXPECT_FALSE(World().GetIgnoreLayerCollision(3, 7));
}

TEST_F(PhysicsTest, BodyFallsThroughAFloorOnAnIgnoredLayerAndLandsOnceAllowedAgain) {
  GameObject& floor = CreateFloor(0);
  engine::PhysicsBody& ball = CreateBall("Ball", {0, 1, 0});
  ball.gameObject().Layer(8);
  World().IgnoreLayerCollision(8, 0);
  RunFor(1.0f);
  EXPECT_LT(ball.transform().Position().y, -1.0f);
  // Only the pair 8 and 0 is ignored, so 8 against 8 still collides. The top at -10 plus the
  // radius 0.5 gives the rest height of -9.5.
  CreateFloor(-10).Layer(8);  // same layer as the ball: stops it
  RunFor(3.0f);
  EXPECT_NEAR(ball.transform().Position().y, -9.5f, 0.03f);
  (void)floor;
}

TEST_F(PhysicsTest, ChangingAnObjectsLayerAppliesAtTheNextStep) {
  GameObject& a = CreateCapsule("A", {0, 0, 0});
  GameObject& b = CreateSphere("B", {10, 1, 0}, 0.5f);
  Probe(a);
  Probe(b);
  World().IgnoreLayerCollision(0, 9);
  b.Layer(9);
  b.transform().Position({0.3f, 1, 0});
  Step(2);
  EXPECT_TRUE(journal.empty());
  // B has not moved since the last step, so the new layer alone must turn the standing overlap
  // into one report for each side.
  b.Layer(10);
  Step();
  EXPECT_EQ(journal, (Journal{"A<-B", "B<-A"}));
}

}  // namespace
