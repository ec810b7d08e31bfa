/*
 * Builds small arenas in code and checks the invisible walls around a floor: their places, sizes,
 * side flags and hold on a moving ball, and also the painting of floors. An arena is put together
 * while inactive and its walls rise when it is activated, so settings must be in place before that
 * call. Walls are looked up by name among the direct children, and their creation order (top,
 * bottom, left, right) gives the indexes used in the checks.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/Transform.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/nav/NavObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/SphereCollider.h"
#include "puzzle/PuzzleLevel.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;

// Compares component by component with an absolute tolerance; all three must be within eps.
bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

class PuzzleArenaTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }

  // An arena object (inactive, so its creation step waits) with a 10 x 6 floor at the origin.
  PuzzleLevel& MakeArena(AutoAirWall walls) {
    GameObject& arena = GameObject::Create("Arena");
    arena.SetActive(false);
    GameObject& floor = GameObject::Create("Floor", &arena.transform());
    floor.transform().LocalScale({10, 1, 6});
    auto& level = arena.AddComponent<PuzzleLevel>();
    level.floor = &floor.transform();
    level.autoAirWall = walls;
    return level;
  }

  // Looks at direct children and keeps their order, which the tests index by. An inactive or
  // wall-less parent gives an empty list.
  static std::vector<GameObject*> Walls(const GameObject& parent) {
    std::vector<GameObject*> out;
    for (auto& child : parent.Children())
      if (child->Name() == "AirWall") out.push_back(child.get());
    return out;
  }
};

TEST_F(PuzzleArenaTest, WallTableOfTheTenBySixFloor) {
  AutoAirWall walls;
  // The side flags are left at their defaults, and the four walls expected below show that these
  // are on.
  walls.enabled = true;
  PuzzleLevel& level = MakeArena(walls);
  level.gameObject().SetActive(true);
  struct Expected {
    glm::vec3 position, size;
  };
  // With walls 1 thick, the far one is centred at 6/2 + 0.5 = 3.5 and the right one at 10/2 + 0.5
  // = 5.5. The long walls measure 10 + 2 = 12 and so close the corners, while the side walls keep
  // the floor's depth of 6.
  const Expected expected[] = {
      {{0, 0, 3.5f}, {12, 1, 1}}, {{0, 0, -3.5f}, {12, 1, 1}}, {{-5.5f, 0, 0}, {1, 1, 6}}, {{5.5f, 0, 0}, {1, 1, 6}}};
  auto made = Walls(level.gameObject());
  ASSERT_EQ(made.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Near(made[i]->transform().Position(), expected[i].position));
    // The size is carried by the collider and not by the transform, so the floor's scale of 10 by
    // 6 must not reach the wall.
    EXPECT_TRUE(Near(made[i]->transform().LossyScale(), glm::vec3(1)));
    auto* box = made[i]->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsTrigger());
    EXPECT_TRUE(Near(box->Size(), expected[i].size));
    // Half the wall height of 1, so that the wall stands on the floor instead of being sunk
    // halfway into it.
    EXPECT_TRUE(Near(box->Center(), {0, 0.5f, 0}));
    // The obstacle must match the collider's box, or animals would plan paths through a wall they
    // cannot pass.
    auto* obstacle = made[i]->GetComponent<engine::NavObstacle>();
    ASSERT_NE(obstacle, nullptr);
    EXPECT_TRUE(Near(obstacle->size, expected[i].size));
    EXPECT_TRUE(Near(obstacle->center, {0, 0.5f, 0}));
  }
}

TEST_F(PuzzleArenaTest, FlagsDecideWhichWallsRise) {
  AutoAirWall off;
  off.enabled = false;
  PuzzleLevel& none = MakeArena(off);
  none.gameObject().SetActive(true);
  EXPECT_TRUE(Walls(none.gameObject()).empty());

  AutoAirWall onlyLeft;
  onlyLeft.enabled = true;
  onlyLeft.top = onlyLeft.right = onlyLeft.bottom = false;
  PuzzleLevel& one = MakeArena(onlyLeft);
  one.gameObject().SetActive(true);
  auto made = Walls(one.gameObject());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(Near(made[0]->transform().Position(), {-5.5f, 0, 0}));
}

TEST_F(PuzzleArenaTest, AFallingBallCannotLeaveThroughAWall) {
  GameObject& ground = GameObject::Create("Ground");
  ground.transform().Position({0, -0.5f, 0});
  // One unit thick and centred at -0.5, so its top lies at y = 0. It reaches beyond the walls, so
  // a ball that got through would roll on.
  ground.AddComponent<engine::BoxCollider>().Size({40, 1, 40});
  AutoAirWall walls;
  walls.enabled = true;
  walls.airWallHeight = 3;
  PuzzleLevel& level = MakeArena(walls);
  level.gameObject().SetActive(true);
  GameObject& ball = GameObject::Create("Ball");
  ball.transform().Position({4, 1, 0});
  ball.AddComponent<engine::SphereCollider>().Radius(0.25f);
  auto& body = ball.AddComponent<engine::PhysicsBody>();
  // Unhindered, 12 units a second for two seconds would carry the ball from x = 4 to about 28. The
  // wall's inner face is at x = 5, which the centre must not reach.
  body.Velocity({12, 0, 0});
  RunFor(2);
  EXPECT_LT(ball.transform().Position().x, 5.0f);
  EXPECT_GT(ball.transform().Position().y, -0.1f);
}

TEST_F(PuzzleArenaTest, AutoAirWallCreateFencesItsOwnScaledObjectWithoutCarving) {
  GameObject& floor = GameObject::Create("Pad");
  floor.SetActive(false);
  floor.transform().Position({10, 0, 0});
  floor.transform().LocalScale({4, 1, 2});
  auto& walls = floor.AddComponent<AutoAirWallCreate>();
  walls.autoAirWall.enabled = true;
  floor.SetActive(true);
  auto made = Walls(floor);
  ASSERT_EQ(made.size(), 4u);
  // The pad is 4 wide and centred at x = 10, so its right edge is at 12 and the wall's centre half
  // a unit further.
  EXPECT_TRUE(Near(made[3]->transform().Position(), {12.5f, 0, 0}));
  // This wall is a child of the scaled pad itself, so its own scale has to cancel the parent's 4
  // by 2.
  EXPECT_TRUE(Near(made[3]->transform().LossyScale(), glm::vec3(1)));
  EXPECT_EQ(made[3]->GetComponent<engine::NavObstacle>(), nullptr);
}

TEST_F(PuzzleArenaTest, CheckChildPaintsTheFirstFloorOnEachBranchOnly) {
  GameObject& root = GameObject::Create("root");
  GameObject& a = GameObject::Create("a", &root.transform());
  GameObject& b = GameObject::Create("b", &a.transform());
  GameObject& deep = GameObject::Create("Floor", &b.transform());
  GameObject& inner = GameObject::Create("Floor", &deep.transform());
  deep.AddComponent<engine::MeshRenderer>();
  inner.AddComponent<engine::MeshRenderer>();
  engine::Material grass;
  grass.color = {0.2f, 0.8f, 0.3f, 1};
  // The chain is root, a, b, Floor, Floor. The search goes down through a and b and must stop at
  // the first floor, leaving the one inside it in its default white.
  PuzzleLevel::CheckChild(root.transform(), grass);
  EXPECT_EQ(deep.GetComponent<engine::MeshRenderer>()->color, grass.color);
  EXPECT_EQ(inner.GetComponent<engine::MeshRenderer>()->color, glm::vec4(1));
}

}  // namespace
