/*
 * Builds tile maps with a MapGenerator inside a running app and compares the objects it leaves in
 * the scene with values worked out by hand or taken from the TileMap functions. The fixture
 * supplies small templates and a generator, and each test changes its settings before calling
 * GenerateMap, because the results are read from the objects that call created. The later tests
 * query the NavSurface, so floor, tiles and obstacles are also checked as something to walk on.
 * The last test uses no fixture and loads the scene "tilemap" instead.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSurface.h"
#include "runner/MapGenerator.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;
using engine::Transform;
using TileMap::TileItem;

// Compares component by component with an absolute tolerance of 1e-4. For Euler angles this means
// the same numbers, not just the same rotation: 0 and 360 degrees would differ.
bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

// Leaves the floor and mask settings alone, so a test that needs them sets them itself before
// generating.
class MapGeneratorTest : public herd::test::AppTest {
 protected:
  // The templates are written before the app starts, and the scene exists before the generator's
  // object is created in it. The template names matter, since Named() finds the built objects by
  // them. Obstacle and mask carry a NavObstacle, the tile does not.
  void SetUp() override {
    AppTest::SetUp();
    content.Write("tile.json", R"({"name": "Tile"})");
    content.Write("obstacle.json", R"({"name": "Obstacle", "components": [{"type": "NavObstacle"}]})");
    content.Write("mask.json", R"({"name": "Mask", "components": [{"type": "NavObstacle"}]})");
    StartApp();
    app->NewScene("Map");
    GameObject& go = GameObject::Create("Map Generator");
    // The generator's own place must not move the map: positions are world positions.
    go.transform().Position({7, 1, -3});
    generator = &go.AddComponent<MapGenerator>();
    generator->tilePrefab = Template("tile.json");
    generator->obstaclePrefab = Template("obstacle.json");
  }

  static engine::TemplateRef Template(const std::string& path) {
    return engine::TemplateRef{path, engine::Content::Template(path)};
  }
  // With the default percent of 0 a map gets tiles but no obstacles, so tests about layout need
  // not reckon with any.
  static MapGenerator::Map MakeMap(int w, int h, float percent = 0, int seed = 0) {
    MapGenerator::Map m;
    m.mapSize = TileItem(w, h);
    m.obstaclePercent = percent;
    m.seed = seed;
    return m;
  }
  // Looked up afresh on each call, because every successful generation replaces the holder. The
  // result is null when there is no such child.
  Transform* Holder() const { return generator->transform().Find("Generated Map"); }
  // Keeps the holder's child order, which the tests use to pair object i with entry i of a list.
  // Without a holder the list is empty. The pointers belong to the current map: fetch them again
  // after another GenerateMap.
  std::vector<Transform*> Named(const std::string& name) const {
    std::vector<Transform*> found;
    Transform* holder = Holder();
    for (size_t i = 0; holder && i < holder->ChildCount(); ++i)
      if (holder->GetChild(i).gameObject().Name() == name) found.push_back(&holder->GetChild(i));
    return found;
  }

  MapGenerator* generator = nullptr;
};

// The expected values fit (index - size / 2 + 0.5) * tileSize with whole-number division. For 4
// columns, index 0 gives -2 + 0.5 = -1.5; for 5 columns, the middle index 2 gives 2 - 2 + 0.5 =
// 0.5, half a tile off the origin. With 3 columns of size 2, index 2 gives (2 - 1 + 0.5) * 2 = 3.
TEST_F(MapGeneratorTest, TilesLieAroundTheOriginAndOddSizesShiftHalfATile) {
  generator->tileSize = 1;
  generator->GenerateMap(MakeMap(4, 4));
  EXPECT_TRUE(Near(generator->CoordToPosition(0, 0), {-1.5f, 0, -1.5f}));
  // Half a tile beyond the far edge at z = 2, centred in x.
  EXPECT_TRUE(Near(generator->CoordToTop(), {0, 0, 2.5f}));
  generator->GenerateMap(MakeMap(5, 5));
  EXPECT_TRUE(Near(generator->CoordToPosition(2, 2), {0.5f, 0, 0.5f}));
  generator->tileSize = 2;
  generator->GenerateMap(MakeMap(3, 2));
  EXPECT_TRUE(Near(generator->CoordToPosition(0, 0), {-1, 0, -1}));
  EXPECT_TRUE(Near(generator->CoordToPosition(2, 1), {3, 0, 1}));

  // Tile objects in the tile list's order, column by column, flat, at their centres.
  const std::vector<Transform*> tiles = Named("Tile");
  // Stops the test on a wrong count, since the loop below indexes the expected list by tile.
  ASSERT_EQ(tiles.size(), 6u);
  const std::vector<TileItem> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
  EXPECT_EQ(generator->AllTileItems(), expected);
  for (size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_TRUE(Near(tiles[i]->Position(), generator->CoordToPosition(expected[i].x, expected[i].y)));
    EXPECT_TRUE(Near(tiles[i]->EulerAngles(), {90, 0, 0}));
  }
}

TEST_F(MapGeneratorTest, ObstaclesFollowTheSelectionWithTheTileGap) {
  // A tenth of each tile is left as a gap, so tiles and obstacles of size 2 are scaled to 2 * (1 -
  // 0.1) = 1.8.
  generator->oulinePercent = 0.1f;
  generator->tileSize = 2;
  const MapGenerator::Map map = MakeMap(6, 5, 0.6f, 11);
  generator->GenerateMap(map);
  // Choosing again from the same map must give the same tiles in the same order, so this separate
  // call can serve as the expectation.
  const TileMap::ObstacleChoice choice = TileMap::ChooseObstacles(map);
  const std::vector<Transform*> obstacles = Named("Obstacle");
  ASSERT_EQ(obstacles.size(), choice.accepted.size());
  ASSERT_FALSE(obstacles.empty());
  for (size_t i = 0; i < obstacles.size(); ++i) {
    const TileItem t = choice.accepted[i];
    // The lift of 0.5 is the same for every obstacle and does not follow the scale of 1.8.
    EXPECT_TRUE(Near(obstacles[i]->Position(), generator->CoordToPosition(t.x, t.y) + glm::vec3(0, 0.5f, 0)));
    EXPECT_TRUE(Near(obstacles[i]->LocalScale(), glm::vec3(1.8f)));
  }
  for (Transform* tile : Named("Tile")) EXPECT_TRUE(Near(tile->LocalScale(), glm::vec3(1.8f)));
  EXPECT_EQ(generator->CurrentMap().seed, 11);
}

// The first map is larger and full of obstacles, so anything left over from it would show in the
// counts after the second.
TEST_F(MapGeneratorTest, RegenerationReplacesTheHolderAndTheQueueKeepsCycling) {
  generator->GenerateMap(MakeMap(3, 3, 1, 2));
  generator->GenerateMap(MakeMap(2, 2, 0, 2));
  // No frame runs between the two generations, so the old holder must already be gone from the
  // child list, not merely due for removal.
  size_t holders = 0;
  for (size_t i = 0; i < generator->transform().ChildCount(); ++i)
    holders += generator->transform().GetChild(i).gameObject().Name() == "Generated Map";
  EXPECT_EQ(holders, 1u);
  EXPECT_EQ(Named("Tile").size(), 4u);
  EXPECT_TRUE(Named("Obstacle").empty());

  // Percent 0 draws nothing, so the queue starts at the shuffled order's front and repeats it.
  const std::vector<TileItem> order = TileMap::ShuffledTiles(MakeMap(2, 2, 0, 2));
  // Two rounds of four draws show that a drawn tile goes to the back, and they leave the queue
  // where it began.
  for (int round = 0; round < 2; ++round)
    for (const TileItem& t : order) EXPECT_EQ(generator->GetRandomTileItem(), t);

  // After a generation the queue has turned once per candidate (3 of 4 here).
  generator->GenerateMap(MakeMap(2, 2, 0.75f, 2));
  EXPECT_EQ(generator->GetRandomTileItem(), order[3]);
}

TEST_F(MapGeneratorTest, MasksCoverTheMarginUpToTheLargestMap) {
  auto& floorObject = GameObject::Create("Floor");
  generator->navmeshFloor = engine::Ref<Transform>(floorObject.transform());
  generator->navmeshMaskPrefab = Template("mask.json");
  generator->tileSize = 2;
  struct Expect {
    glm::vec3 position, scale;
  };
  struct Case {
    glm::vec2 largest;
    Expect left, right, top, bottom;
  };
  // A 6 x 8 map with tiles of 2, worked out from the mask table (W, H the largest map's columns
  // and rows): the sides are (W - X) / 2 tiles wide and Y tall; the top and bottom caps are H
  // tiles wide and (H - Y) / 2 deep.
  const Case cases[] = {
      {{10, 14}, {{-8, 0, 0}, {4, 2, 16}}, {{8, 0, 0}, {4, 2, 16}}, {{0, 0, 11}, {28, 2, 6}}, {{0, 0, -11}, {28, 2, 6}}},
      {{12, 12}, {{-9, 0, 0}, {6, 2, 16}}, {{9, 0, 0}, {6, 2, 16}}, {{0, 0, 10}, {24, 2, 4}}, {{0, 0, -10}, {24, 2, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.largest.x << "x" << c.largest.y);
    generator->maxMapSize = c.largest;
    generator->GenerateMap(MakeMap(6, 8));
    // Local x and y hold the map's extent, 6 * 2 and 8 * 2. The third value is 2 here and also for
    // the 0 x 4 map further down, whose 4 rows measure only 4.
    EXPECT_TRUE(Near(floorObject.transform().LocalScale(), {12, 16, 2}));
    const std::vector<Transform*> masks = Named("Mask");
    ASSERT_EQ(masks.size(), 4u);
    // The order in which the masks are created is part of the check: left, right, top, bottom.
    const Expect expect[] = {c.left, c.right, c.top, c.bottom};
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(Near(masks[i]->Position(), expect[i].position));
      EXPECT_TRUE(Near(masks[i]->LocalScale(), expect[i].scale));
    }
    // The map and the masks cover the largest map; the caps reach (H - W) tiles past its width,
    // nothing more overlaps.
    const float W = c.largest.x, H = c.largest.y;
    // For the 10 x 14 case: the map is 192, the sides 2 * 4 * 16 = 128 and the caps 2 * 28 * 6 =
    // 336, together 656. The caps overshoot by 2 * (14 - 10) * 2 * 6 = 96, which leaves 560 = 10 *
    // 14 * 4.
    float area = 6 * 8 * 4;
    for (Transform* m : masks) area += m->LocalScale().x * m->LocalScale().z;
    EXPECT_FLOAT_EQ(area - 2 * (H - W) * 2 * masks[2]->LocalScale().z, W * H * 4);
  }
}

TEST_F(MapGeneratorTest, OptionalPartsAreSkippedAndBadMapsBuildNothing) {
  generator->obstaclePrefab = {};
  generator->GenerateMap(MakeMap(3, 3, 1, 0));
  EXPECT_EQ(Named("Tile").size(), 9u);
  EXPECT_TRUE(Named("Obstacle").empty());

  // A size of 0 in one direction has no tiles; the floor is flat in that direction.
  auto& floorObject = GameObject::Create("Floor");
  generator->navmeshFloor = engine::Ref<Transform>(floorObject.transform());
  generator->GenerateMap(MakeMap(0, 4, 1, 0));
  EXPECT_TRUE(Named("Tile").empty());
  EXPECT_TRUE(Near(floorObject.transform().LocalScale(), {0, 4, 2}));

  // A good 2 x 2 map comes first, so that each rejected map below can be seen to leave it
  // standing.
  generator->GenerateMap(MakeMap(2, 2));
  struct Case {
    MapGenerator::Map map;
    bool dropTile;
    std::string error;
  };
  // 65536 * 65536 is 2^32, beyond the 2^31 - 1 a 32-bit int can hold, although each side alone
  // fits.
  const Case cases[] = {
      {MakeMap(-2, 3), false, "Map Generator: tile map size -2x3 is negative; no map built"},
      {MakeMap(3, -1), false, "Map Generator: tile map size 3x-1 is negative; no map built"},
      {MakeMap(65536, 65536), false,
       "Map Generator: tile map size 65536x65536 has more tiles than an int counts; no map built"},
      {MakeMap(3, 3), true, "Map Generator: MapGenerator has no tilePrefab; no map built"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // A new capture for each case, so the comparison below demands exactly one error, the case's
    // own.
    engine::LogCapture log;
    const engine::TemplateRef tile = generator->tilePrefab;
    if (c.dropTile) generator->tilePrefab = {};
    generator->GenerateMap(c.map);
    // Put back before the checks, so a case without a prefab does not affect the one after it.
    generator->tilePrefab = tile;
    EXPECT_EQ(log.Texts(engine::LogLevel::Error), std::vector<std::string>{c.error});
    EXPECT_EQ(generator->CurrentMap().mapSize, TileItem(2, 2));
    EXPECT_EQ(Named("Tile").size(), 4u);
  }
  engine::LogCapture log;
  // A percent above 1 is reported as a warning, not as one of the errors above.
  generator->GenerateMap(MakeMap(2, 2, 1.5f));
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 1u);
}

TEST_F(MapGeneratorTest, TheGeneratedFloorAndObstaclesRebuildTheWalkableSurfaceOnce) {
  GameObject& floorObject = GameObject::Create("Floor");
  floorObject.transform().EulerAngles({90, 0, 0});
  // A flat unit quad turned 90 degrees: its walkable face is a child turned back upright.
  GameObject& walk = GameObject::Create("Walkable", &floorObject.transform());
  walk.transform().LocalEulerAngles({-90, 0, 0});
  auto& navFloor = walk.AddComponent<engine::NavFloor>();
  navFloor.center = {0, -0.5f, 0};
  generator->navmeshFloor = engine::Ref<Transform>(floorObject.transform());
  generator->tileSize = 1;
  generator->GenerateMap(MakeMap(8, 6, 0.3f, 5));
  engine::NavSurface& nav = engine::NavSurface::Current();
  // Read after generating and before the first query: the one build counted below is the query's
  // own, however many obstacles were placed.
  const int builds = nav.BuildCount();
  ASSERT_FALSE(nav.Triangulation().indices.empty());
  EXPECT_EQ(nav.BuildCount(), builds + 1);
  // Cached: another query of the same frame and the next frames build nothing.
  nav.Triangulation();
  Step(2);
  nav.Triangulation();
  EXPECT_EQ(nav.BuildCount(), builds + 1);
  // The map's corners are walkable, an obstacle's centre is not.
  const TileMap::ObstacleChoice& choice = generator->LastChoice();
  ASSERT_FALSE(choice.accepted.empty());
  const glm::vec3 block = generator->CoordToPosition(choice.accepted[0].x, choice.accepted[0].y);
  // The search radius of 0.1 is far less than half a tile, so the query cannot reach free ground
  // beside the obstacle.
  EXPECT_FALSE(nav.SamplePosition(block, 0.1f).has_value());
  // Tile (4, 3) is the middle of the 8 x 6 map, at (0.5, 0, 0.5). The check relies on no obstacle
  // standing there.
  const glm::vec3 centre = generator->CoordToPosition(4, 3);
  EXPECT_TRUE(nav.SamplePosition(centre, 0.3f).has_value());
}

TEST(TileMapScene, TheShippedSceneBuildsItsMapOnAWalkableFloor) {
  {
    engine::Application app{engine::AppConfig{}};
    const auto index = app.BuildIndexOf("tilemap");
    ASSERT_TRUE(index.has_value());
    app.LoadSceneNow(*index);
    // Gives the loaded scene two frames to run before its map is read.
    app.RunFrames(2, 1.0f / 60.0f);
    GameObject* go = GameObject::Find("Map Generator");
    ASSERT_NE(go, nullptr);
    auto* generator = go->GetComponent<MapGenerator>();
    ASSERT_NE(generator, nullptr);
    const MapGenerator::Map& map = generator->CurrentMap();
    ASSERT_GT(map.mapSize.x * map.mapSize.y, 0);
    EXPECT_EQ(generator->AllTileItems().size(), static_cast<size_t>(map.mapSize.x * map.mapSize.y));
    // The scene's own map settings are fed to the chooser again, so the check holds for whatever
    // size and seed the scene uses.
    EXPECT_EQ(generator->LastChoice().accepted, TileMap::ChooseObstacles(map).accepted);
    engine::NavSurface& nav = engine::NavSurface::Current();
    const TileItem centre = map.MapCenter();
    EXPECT_TRUE(nav.SamplePosition(generator->CoordToPosition(centre.x, centre.y), 0.3f).has_value());
    // at() throws on an empty list, so a scene map without obstacles fails the test instead of
    // reading past the end.
    const TileItem block = generator->LastChoice().accepted.at(0);
    EXPECT_FALSE(nav.SamplePosition(generator->CoordToPosition(block.x, block.y), 0.1f).has_value());
  }
}

}  // namespace
