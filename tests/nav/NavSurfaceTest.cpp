/*
 * Checks the walkable surface made from floors and obstacles: sampling, area masks, triangulation,
 * carving, rebuilding and the refusal of bad input. The fixture starts an app for each test, and
 * its tests place objects, then probe the current surface with SamplePosition. The first query
 * after placing floors needs no Step(), but a later change to the scene is stepped before the
 * surface is asked again. The final test calls the mesh builder directly and needs no app.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/Errors.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavSurface.h"
#include "nav/NavScene.h"
#include "support/AppFixture.h"

namespace {

using engine::NavSurface;
using herd::test::NavScene;

// Default settings: agent radius 0.25, cell size 0.1. The walkable edge lies between one radius
// and one radius plus two cells inside a floor's edge or an obstacle's side.
constexpr float kRadius = 0.25f;
constexpr float kCell = 0.1f;
constexpr float kFloorTop = 0.5f;  // a unit-high floor box at y = 0

class NavSurfaceTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
  NavSurface& Surface() { return NavSurface::Current(); }
  // The short reach makes this a test of the point itself. With a longer one, a point inside a
  // hole would find the hole's rim and count as walkable.
  bool Walkable(const glm::vec3& p, float within = 0.05f) {
    return Surface().SamplePosition(p, within, NavSurface::AllAreas).has_value();
  }
};

TEST_F(NavSurfaceTest, SamplePositionFindsTheNearestWalkablePointWithinTheDistance) {
  NavScene::Floor({0, 0, 0}, {10, 1, 6});
  struct Case {
    const char* what;
    glm::vec3 point;
    float maxDistance;
    std::optional<glm::vec3> expected;
  };
  // Beside the floor, x = 5 - 0.25 - 0.1 = 4.65 is the middle of the range 4.55 to 4.75 where the
  // edge may lie. The heights are measured from the top at 0.5: 1.2 is 0.7 above it and within
  // reach, 3.0 is 2.5 above and -0.5 is 1 below, both too far.
  const Case cases[] = {
      {"on the floor", {1, kFloorTop, -1}, 0.5f, glm::vec3(1, kFloorTop, -1)},
      {"above it, within reach", {1, 1.2f, 1}, 1.0f, glm::vec3(1, kFloorTop, 1)},
      {"above it, out of reach", {1, 3.0f, 1}, 1.0f, std::nullopt},
      {"beside the floor", {5.5f, kFloorTop, 0}, 1.5f, glm::vec3(5 - kRadius - kCell, kFloorTop, 0)},
      {"far from it", {20, kFloorTop, 0}, 2.0f, std::nullopt},
      {"below it", {0, -0.5f, 0}, 0.5f, std::nullopt},
      {"negative distance", {0, kFloorTop, 0}, -1.0f, std::nullopt},
      {"not a point", {std::nanf(""), kFloorTop, 0}, 1.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = Surface().SamplePosition(c.point, c.maxDistance, NavSurface::AllAreas);
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    // The assert has already matched the two optionals, so past this line both hold a point.
    if (!found) continue;
    // Along x the edge may lie up to a cell either way of the middle expectation.
    EXPECT_NEAR(found->x, c.expected->x, kCell + 1e-3f);
    EXPECT_NEAR(found->y, c.expected->y, 0.06f);
    EXPECT_NEAR(found->z, c.expected->z, 1e-3f);
  }
}

TEST_F(NavSurfaceTest, AreaMaskSelectsFloorsByArea) {
  NavScene::Floor({-3, 0, 0}, {6, 1, 6}, 0, "Grass");
  NavScene::Floor({3, 0, 0}, {6, 1, 6}, 3, "Mud");
  const glm::vec3 onGrass{-3, kFloorTop, 0}, onMud{3, kFloorTop, 0};
  struct Case {
    int mask;
    bool grass, mud;
  };
  // Bit n of the mask admits area n. Grass is area 0 and mud area 3, so 1 finds grass, 1 << 3
  // finds mud, 0b1001 both, and 0b0110 (areas 1 and 2) neither. Each point is 3 from the seam at x
  // = 0, so a reach of 0.2 cannot find the other floor.
  const Case cases[] = {{1, true, false}, {1 << 3, false, true}, {0b1001, true, true},
                        {NavSurface::AllAreas, true, true}, {0, false, false}, {0b0110, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(Surface().SamplePosition(onGrass, 0.2f, c.mask).has_value(), c.grass);
    EXPECT_EQ(Surface().SamplePosition(onMud, 0.2f, c.mask).has_value(), c.mud);
  }
}

TEST_F(NavSurfaceTest, TriangulationCoversTheErodedFloor) {
  NavScene::Floor({2, 0, 1}, {10, 1, 6}, 2);
  const engine::NavTriangulation& t = Surface().Triangulation();
  ASSERT_FALSE(t.indices.empty());
  ASSERT_EQ(t.indices.size() % 3, 0u);
  ASSERT_EQ(t.areas.size(), t.indices.size() / 3);
  float area = 0;
  for (size_t i = 0; i < t.indices.size(); i += 3) {
    // at() throws on an index outside the vertices, and a negative index becomes a huge one in the
    // cast, so bad indices fail the test instead of reading stray memory.
    const glm::vec3 a = t.vertices.at(static_cast<size_t>(t.indices[i]));
    const glm::vec3 b = t.vertices.at(static_cast<size_t>(t.indices[i + 1]));
    const glm::vec3 c = t.vertices.at(static_cast<size_t>(t.indices[i + 2]));
    // Half the length of the cross product is the triangle's area whatever its winding.
    // Overlapping triangles would count twice and could push the sum past the upper bound.
    area += glm::length(glm::cross(b - a, c - a)) * 0.5f;
    EXPECT_EQ(t.areas[i / 3], 2);
  }
  for (const glm::vec3& v : t.vertices) {
    EXPECT_NEAR(v.y, kFloorTop, 0.06f);
    // The floor is centred at x = 2, z = 1, so the offsets are taken from there and not from the
    // origin.
    EXPECT_LE(std::abs(v.x - 2), 5 - kRadius + 1e-3f);
    EXPECT_LE(std::abs(v.z - 1), 3 - kRadius + 1e-3f);
  }
  // The erosion takes 0.25 to 0.45 off each side, so the area lies between 9.1 * 5.1 = 46.41 and
  // 9.5 * 5.5 = 52.25.
  const float most = (10 - 2 * kRadius) * (6 - 2 * kRadius);
  const float least = (10 - 2 * (kRadius + 2 * kCell)) * (6 - 2 * (kRadius + 2 * kCell));
  EXPECT_LE(area, most);
  EXPECT_GE(area, least);
}

TEST_F(NavSurfaceTest, NoFloorsMeansNoSurface) {
  EXPECT_FALSE(Surface().HasSurface());
  EXPECT_TRUE(Surface().Triangulation().indices.empty());
  // The reach of 100 rules out distance as the reason for finding nothing.
  EXPECT_FALSE(Surface().SamplePosition({0, 0, 0}, 100, NavSurface::AllAreas));
}

TEST_F(NavSurfaceTest, CarvingObstaclesCutHolesGrownByTheAgentRadius) {
  NavScene::Floor({0, 0, 0}, {12, 1, 8});
  // A 4 x 4 box turned 45 degrees: a diamond reaching 2.83 along both axes.
  NavScene::Obstacle({0, 0, 0}, {4, 1, 4}, 45);
  NavScene::Obstacle({4, 0, 0}, {1, 1, 1}, 0, false);
  NavScene::Obstacle({-4, kFloorTop + 1.0f, 0}, {1, 1, 1});  // bottom 1 above the floor: in the way
  NavScene::Obstacle({-4, kFloorTop + 2.5f, 2}, {1, 1, 1});  // bottom 2.5 above: agents pass below
  struct Case {
    const char* what;
    glm::vec3 point;
    bool walkable;
  };
  // The diamond is |x| + |z| <= 2.83. The point at x = 2.4 is inside it though past the unturned
  // side at 2, while (1.8, 1.8) sums to 3.6 and lies about 0.55 beyond the slanted side, more than
  // the 0.45 that erosion can take. If the yaw were ignored, both answers would change.
  const Case cases[] = {
      {"diamond centre", {0, kFloorTop, 0}, false},
      {"inside the diamond, outside the unturned box", {2.4f, kFloorTop, 0}, false},
      {"inside the unturned box, outside the diamond", {1.8f, kFloorTop, 1.8f}, true},
      {"just beyond the diamond's tip, within the radius", {2.83f + 0.15f, kFloorTop, 0}, false},
      {"clear of the diamond's tip", {2.83f + kRadius + 2 * kCell + 0.05f, kFloorTop, 0}, true},
      {"non-carving obstacle", {4, kFloorTop, 0}, true},
      {"under a low hanging obstacle", {-4, kFloorTop, 0}, false},
      {"under a high obstacle", {-4, kFloorTop, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Walkable(c.point), c.walkable);
  }
  // Sampling from the middle of the hole forces the answer onto its rim.
  const auto nearest = Surface().SamplePosition({0, kFloorTop, 0}, 4, NavSurface::AllAreas);
  ASSERT_TRUE(nearest);
  // Outside the diamond |x| + |z| <= 2.83, by at least the radius less a cell.
  EXPECT_GE((std::abs(nearest->x) + std::abs(nearest->z)) / std::sqrt(2.0f), 2.0f + kRadius - kCell);
}

TEST_F(NavSurfaceTest, RebuildsWhenAnObstacleAppearsMovesOrGoes) {
  NavScene::Floor({0, 0, 0}, {10, 1, 6});
  const glm::vec3 left{-2, kFloorTop, 0}, right{2, kFloorTop, 0};
  ASSERT_TRUE(Walkable(left));
  // Taken after the first query, which needs a finished surface, so the counts below include only
  // the rebuilds caused by the wall.
  const int builds = Surface().BuildCount();

  engine::NavObstacle& wall = NavScene::Obstacle({-2, 0, 0}, {1, 1, 1});
  Step();
  EXPECT_FALSE(Walkable(left));
  EXPECT_TRUE(Walkable(right));
  EXPECT_EQ(Surface().BuildCount(), builds + 1);

  // Less than the move threshold: the surface stays as it is.
  wall.transform().Position({-2.03f, 0, 0});
  // Several steps show that the small move is ignored, not just noticed late.
  Step(3);
  EXPECT_EQ(Surface().BuildCount(), builds + 1);

  wall.transform().Position({2, 0, 0});
  Step();
  EXPECT_TRUE(Walkable(left));
  EXPECT_FALSE(Walkable(right));
  EXPECT_EQ(Surface().BuildCount(), builds + 2);

  // Switching off, switching on and destroying the wall cost one build each. With the two for
  // appearing and moving, that makes builds + 5 at the end.
  wall.Enabled(false);
  Step();
  EXPECT_TRUE(Walkable(right));
  wall.Enabled(true);
  Step();
  EXPECT_FALSE(Walkable(right));
  engine::Destroy(wall.gameObject());
  Step(2);
  EXPECT_TRUE(Walkable(right));

  Step(10);
  EXPECT_EQ(Surface().BuildCount(), builds + 5) << "nothing changed, nothing rebuilt";
}

TEST_F(NavSurfaceTest, AFloorMovedOrRemovedTakesTheSurfaceWithIt) {
  engine::NavFloor& floor = NavScene::Floor({0, 0, 0}, {4, 1, 4});
  ASSERT_TRUE(Walkable({0, kFloorTop, 0}));
  floor.transform().Position({10, 2, 0});
  Step();
  EXPECT_FALSE(Walkable({0, kFloorTop, 0}));
  EXPECT_TRUE(Walkable({10, 2 + kFloorTop, 0}));
  // Losing the only floor removes the surface. This differs from a refused build, which keeps the
  // previous one.
  floor.gameObject().SetActive(false);
  Step();
  EXPECT_FALSE(Surface().HasSurface());
}

TEST_F(NavSurfaceTest, BadSettingsAndAreasAreRefusedWithOneLine) {
  engine::LogCapture log;
  engine::NavBuildSettings bad;
  bad.cellSize = 0;
  Surface().Settings(bad);
  EXPECT_EQ(log.Texts(engine::LogLevel::Error),
            std::vector<std::string>{"NavSurface: settings refused: cellSize 0 is outside 0.02 .. 2"});
  // A refusal leaves the settings in force as they were.
  EXPECT_FLOAT_EQ(Surface().Settings().cellSize, 0.1f);

  log.Clear();
  // 16 is the first value past the allowed range. Only this floor is dropped: the valid one at x =
  // 10 still gets its surface.
  NavScene::Floor({0, 0, 0}, {4, 1, 4}, 16, "Lava");
  NavScene::Floor({10, 0, 0}, {4, 1, 4});
  EXPECT_TRUE(Walkable({10, kFloorTop, 0}));
  EXPECT_FALSE(Walkable({0, kFloorTop, 0}));
  // Two queries have run by now, yet the error must appear once.
  EXPECT_EQ(log.Texts(engine::LogLevel::Error),
            std::vector<std::string>{"NavFloor 'Lava': area 16 is outside 0 .. 15; the floor is left out of the surface"});
}

TEST_F(NavSurfaceTest, AFloorTooLargeForOneTileKeepsThePreviousSurface) {
  NavScene::Floor({0, 0, 0}, {4, 1, 4});
  ASSERT_TRUE(Walkable({0, kFloorTop, 0}));
  engine::LogCapture log;
  // The large floor shares the small one's centre, so the middle stays walkable only through the
  // old surface, and x = 100 would be walkable only if the large floor had been built.
  NavScene::Floor({0, 0, 0}, {1000, 1, 1000});
  Step();
  // An assert, because the next line reads the first entry and must not run on an empty list.
  ASSERT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
  EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find("NavSurface: the walkable floors span"), std::string::npos);
  EXPECT_TRUE(Walkable({0, kFloorTop, 0}));
  EXPECT_FALSE(Walkable({100, kFloorTop, 0}));
}

TEST_F(NavSurfaceTest, SceneFilesCarryFloorsObstaclesAndAgents) {
  // The scene list gives each scene its index: arena.json comes first, so LoadSceneNow(0) loads
  // it.
  content.Write("build.json", R"({"scenes": ["arena.json"]})");
  content.Write("arena.json", R"({"name": "Arena", "objects": [
    {"name": "Floor", "transform": {"position": [0, 0, 0], "scale": [10, 1, 6]},
     "components": [{"type": "NavFloor", "fields": {"area": 0}}]},
    {"name": "Post", "transform": {"position": [0, 0, 0]},
     "components": [{"type": "NavObstacle", "fields": {"center": [0, 0.5, 0], "size": [1, 1, 1], "carve": true}}]},
    {"name": "Walker", "transform": {"position": [-3, 0.5, 0]},
     "components": [{"type": "NavAgent", "fields": {"speed": 2.7, "angularSpeed": 360, "acceleration": 8,
                                                     "radius": 0.3, "height": 1.5, "stoppingDistance": 0.5}}]}
  ]})");
  app->LoadSceneNow(0);
  Step();
  // The post is carved out of the floor's middle. A floor that failed to load would also give
  // false here, which the walker's OnSurface() check below rules out.
  EXPECT_FALSE(Walkable({0, kFloorTop, 0}));
  engine::GameObject* walker = engine::GameObject::Find("Walker");
  ASSERT_NE(walker, nullptr);
  auto* agent = walker->GetComponent<engine::NavAgent>();
  ASSERT_NE(agent, nullptr);
  EXPECT_TRUE(agent->OnSurface());
  EXPECT_FLOAT_EQ(agent->Radius(), 0.3f);
  EXPECT_FLOAT_EQ(agent->StoppingDistance(), 0.5f);

  // The field is spelt "areas" where the floor has "area". Loading must stop with an error that
  // names the field and the component, not skip the value.
  content.Write("broken.json", R"({"name": "Broken", "objects": [
    {"name": "Floor", "components": [{"type": "NavFloor", "fields": {"areas": 1}}]}]})");
  try {
    app->LoadSceneFileNow("broken.json");
    FAIL() << "an unknown field loads";
  } catch (const engine::ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("unknown field 'areas' of NavFloor"), std::string::npos) << e.what();
  }
}

}  // namespace

namespace {

// Recast counts cells in int: a floor too large for that is refused before it is measured so.
TEST(NavMeshBuilderLimits, AFloorTooLargeToCountInCellsIsRefused) {
  struct Case {
    float halfSize;
  };
  // At the default cell size of 0.1, a half size of 1000 gives 20000 cells a side, or 400 million
  // in all. 1e20 gives far more cells a side than an int can hold. At 1e38 the width still fits a
  // float, but dividing it by 0.1 overflows to infinity.
  for (const Case& c : {Case{1000.0f}, Case{1e20f}, Case{1e38f}}) {
    SCOPED_TRACE(c.halfSize);
    const float h = c.halfSize;
    engine::NavBuildInput input;
    input.floors.push_back({{glm::vec3(-h, 0, -h), glm::vec3(h, 0, -h), glm::vec3(h, 0, h), glm::vec3(-h, 0, h)}, 0});
    try {
      engine::NavMeshBuilder::Build(input);
      // Records the failure without leaving the test, so the remaining sizes are still tried.
      ADD_FAILURE() << "built a floor of " << h;
    } catch (const engine::NavBuildError& e) {
      EXPECT_NE(std::string(e.what()).find("cells, more than 16777216; use a larger cellSize"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
