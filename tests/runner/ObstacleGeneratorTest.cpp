/*
 * Checks how obstacles are put on a runway: which copies stand in the container, what point a lane
 * choice yields, and how an obstacle places itself from its setting. The fixture lays a straight
 * runway of three segments, 7 wide and 7 long, and every test passes it to Generate before reading
 * anything from the generator. The last argument of Generate picks the path taken: false reuses
 * copies through the pool, true instantiates new ones. A LaneObstacle is then placed by Evaluate,
 * which the test calls itself.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <stdexcept>

#include "engine/Log.h"
#include "runner/LaneObstacle.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunnerFixture.h"
#include "toolkit/DictPool.h"
#include "toolkit/SeededRandom.h"

namespace {

using engine::GameObject;

bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

class ObstacleGeneratorTest : public herd::test::RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    content.Write("templates/runner/crate.json", R"({"name": "Crate"})");
    content.Write("templates/runner/cone.json", R"({"name": "Cone"})");
    // Three parts let a test see how many of them a row setting leaves active; the half size of
    // 0.5 along X and Z is what the Touches checks measure against.
    content.Write("templates/runner/post.json", R"({"name": "Post",
      "components": [{"type": "LaneObstacle", "fields": {"halfSize": [0.5, 1, 0.5]}}],
      "children": [{"name": "part"}, {"name": "part"}, {"name": "part"}]})");
    pool = &GameObject::Create("Pool").AddComponent<Pelmor::DictPool>();
    runway = &MakeGenerator({Item("templates/runner/straight.json")});
    // One unturned item makes the layout independent of the seed: segments start at z = 0, 7 and
    // 14. Markers authored at x = -10 and 10, z = 15 shrink by 7 / 30, so the side lanes sit 7 / 3
    // from the centre and 3.5 into a segment.
    runway->Generate({3, 11}, true);
    generator = &GameObject::Create("Obstacles").AddComponent<ObstacleGenerator>();
  }

  static ObstacleItem Obstacle(const std::string& path) {
    ObstacleItem item;
    if (!path.empty()) {
      item.obj.path = path;
      item.obj.desc = engine::Content::Template(path);
    }
    return item;
  }
  LevelItem Level(std::vector<std::string> paths) {
    LevelItem level;
    level.levelname = "Test";
    // Length 3 matches the runway laid in SetUp; 11 is the seed that Random positions add their
    // index to.
    level.map = {3, 11};
    for (const auto& p : paths) level.obstacleSetting.push_back(Obstacle(p));
    return level;
  }
  // Looked up afresh on each call because a build may replace the container, so a result must not
  // be kept across Generate.
  engine::Transform* Container() { return generator->transform().Find(ObstacleGenerator::TileName); }

  Pelmor::DictPool* pool = nullptr;
  RunwayGenerator* runway = nullptr;
  ObstacleGenerator* generator = nullptr;
};

TEST_F(ObstacleGeneratorTest, PlayBuildsCycleCopiesThroughThePoolWithOneContainer) {
  const LevelItem level = Level({"templates/runner/crate.json", "templates/runner/cone.json", "templates/runner/crate.json"});
  generator->Generate(level, *runway, false);
  std::vector<GameObject*> first;
  for (const auto& p : generator->Obstacles()) first.push_back(p.object.Get());
  ASSERT_EQ(first.size(), 3u);
  for (GameObject* go : first) EXPECT_TRUE(go->ActiveSelf());
  // Two more builds in the same frame: a container going away is never found again, so each
  // build hands back the copies of the one before and takes them out again.
  generator->Generate(level, *runway, false);
  generator->Generate(level, *runway, false);
  ASSERT_NE(Container(), nullptr);
  EXPECT_EQ(Container()->ChildCount(), 3u);
  std::vector<GameObject*> second;
  for (const auto& p : generator->Obstacles()) second.push_back(p.object.Get());
  // Compared as sets because the order in which the pool hands copies back does not matter, as
  // long as they are the same three objects.
  EXPECT_EQ(std::set<GameObject*>(first.begin(), first.end()), std::set<GameObject*>(second.begin(), second.end()));
  for (GameObject* go : second) EXPECT_EQ(go->transform().Parent(), Container());
  Step();
  EXPECT_EQ(generator->transform().ChildCount(), 1u);
  EXPECT_EQ(Container()->ChildCount(), 3u);
  // A third build in a later frame reuses them again: nothing new is instantiated.
  generator->Generate(level, *runway, false);
  for (const auto& p : generator->Obstacles())
    EXPECT_NE(std::find(first.begin(), first.end(), p.object.Get()), first.end());
  EXPECT_TRUE(pool->recycle["Crate"].Empty());
}

TEST_F(ObstacleGeneratorTest, EditorBuildsInstantiateAndLeaveOneContainer) {
  generator->Generate(Level({"templates/runner/crate.json"}), *runway, true);
  generator->Generate(Level({"templates/runner/cone.json", "templates/runner/cone.json"}), *runway, true);
  // No frame is stepped here: an editor build must have removed the former container by the time
  // it returns.
  EXPECT_EQ(generator->transform().ChildCount(), 1u);
  EXPECT_EQ(Container()->ChildCount(), 2u);
  EXPECT_TRUE(pool->recycle["Crate"].Empty());
  generator->Generate(Level({}), *runway, true);
  EXPECT_EQ(Container()->ChildCount(), 0u);
}

TEST_F(ObstacleGeneratorTest, AnItemWithoutATemplateIsSkippedWithAWarning) {
  engine::LogCapture log;
  generator->Generate(Level({"templates/runner/crate.json", "", "templates/runner/cone.json"}), *runway, false);
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
            std::vector<std::string>{"ObstacleGenerator: level 'Test' obstacle 1 has no template; skipped"});
  ASSERT_EQ(generator->Obstacles().size(), 2u);
  // The list closes up over the skipped entry while item keeps the index in the level, so place 1
  // holds item 2.
  EXPECT_EQ(generator->Obstacles()[1].item, 2u);
}

TEST_F(ObstacleGeneratorTest, PointsToPointReadsTheLaneMarkers) {
  // Places nothing, but gives the generator the level whose seed, 11, the Random checks below
  // count on.
  generator->Generate(Level({}), *runway, false);
  const Points& record = runway->Points[1];  // the segment at z = 7, markers at z = 10.5
  // The position is a plain int so that the last row can pass 7, which is expected to fall back to
  // the centre marker.
  struct Case { int position; glm::vec3 expected; };
  const Case cases[] = {{int(ObstaclePosition::Left), {-7.f / 3, 0, 10.5f}},
                        {int(ObstaclePosition::Right), {7.f / 3, 0, 10.5f}},
                        {int(ObstaclePosition::Center), {0, 0, 10.5f}},
                        {7, {0, 0, 10.5f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_TRUE(Near(generator->PointsToPoint(record, ObstaclePosition(c.position), 0), c.expected));
  }
  // Random: the level seed plus the index seeds two reals that place the point in the w x w
  // square around the centre marker.
  for (int index = 0; index < 20; ++index) {
    Pelmor::SeededRandom r(index + 11);
    // The order of the draws matters: the first real moves the point along X, the second along Z.
    // A draw of 0 gives -3.5 from the marker and 0.5 gives the marker itself.
    const float r1 = float(r.NextDouble()), r2 = float(r.NextDouble());
    const glm::vec3 p = generator->PointsToPoint(record, ObstaclePosition::Random, index);
    EXPECT_TRUE(Near(p, {7 * r1 - 3.5f, 0, 10.5f + 7 * r2 - 3.5f})) << index;
    EXPECT_LE(std::abs(p.x), 3.5f);
    EXPECT_LE(std::abs(p.z - 10.5f), 3.5f);
    // Asking again gives the same point, so no random state may carry over between calls.
    EXPECT_TRUE(Near(generator->PointsToPoint(record, ObstaclePosition::Random, index), p));
  }
}

TEST_F(ObstacleGeneratorTest, PointsToPointOnAnEmptyLaneIsAClearError) {
  generator->Generate(Level({}), *runway, false);
  Points empty;
  for (ObstaclePosition p : {ObstaclePosition::Left, ObstaclePosition::Right, ObstaclePosition::Center,
                             ObstaclePosition::Random}) {
    SCOPED_TRACE(int(p));
    EXPECT_THROW(generator->PointsToPoint(empty, p, 0), std::invalid_argument);
  }
  // A marker destroyed since the runway was laid counts as missing.
  Points gone = runway->Points[0];
  // The copied record still lists its left marker, so a check on the size of the list alone would
  // miss this.
  engine::DestroyNow(*gone.left[0]);
  EXPECT_THROW(generator->PointsToPoint(gone, ObstaclePosition::Left, 0), std::invalid_argument);
}

TEST_F(ObstacleGeneratorTest, LaneObstaclesPlaceThemselvesFromTheirSetting) {
  // Segments 0 to 2 run along +Z from 0, 7 and 14; their markers lie half way along each.
  struct Case {
    const char* name;
    ObstacleSetting setting;
    glm::vec3 position;
    float yaw, widthScale;
    int partsShown;
    float rowLength;
  };
  auto simple = [](int index, ObstaclePosition lane, bool flip, float wide, glm::vec3 offset) {
    ObstacleSetting s;
    s.simple.index = index;
    s.simple.postion = lane;
    s.simple.flip = flip;
    s.simple.wide = wide;
    s.simple.offset = offset;
    return s;
  };
  ObstacleSetting row;
  row.filterType = ObstacleSetting::FilterType::Number;
  row.number.index = 1;
  row.number.postion = ObstaclePosition::Right;
  row.number.count = 2;
  row.number.distance = 1.5f;
  // Segment 2 starts at 14, so its marker is at 17.5. The second case adds the offset to the
  // centre marker, (0, 0, 3.5) + (1, 0, 2) = (1, 0, 5.5), unaffected by the flip. A wide of 0
  // leaves the scale at 1.
  const Case cases[] = {
      {"left lane of segment 2", simple(2, ObstaclePosition::Left, false, 0, {}), {-7.f / 3, 0, 17.5f}, 0, 1, 1, 0},
      {"moved, widened and flipped", simple(0, ObstaclePosition::Center, true, 2, {1, 0, 2}), {1, 0, 5.5f}, 180, 2, 1, 0},
      {"a row of two", row, {7.f / 3, 0, 10.5f}, 0, 1, 2, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelItem level = Level({"templates/runner/post.json"});
    level.obstacleSetting[0].setting = c.setting;
    generator->Generate(level, *runway, true);
    GameObject& post = *generator->Obstacles()[0].object;
    auto* obstacle = post.GetComponent<LaneObstacle>();
    // The row's count and distance must reach the obstacle before Evaluate, which shows the parts
    // and sizes the footprint from them.
    if (c.setting.filterType == ObstacleSetting::FilterType::Number)
      obstacle->ObstaclePassNumber(c.setting.number.count, c.setting.number.distance, c.setting.number);
    obstacle->Evaluate(post.transform(), *runway, *generator);
    EXPECT_TRUE(Near(post.transform().Position(), c.position));
    EXPECT_NEAR(post.transform().EulerAngles().y, c.yaw, 1e-2);
    EXPECT_NEAR(post.transform().LocalScale().x, c.widthScale, 1e-5);
    int shown = 0;
    for (size_t i = 0; i < post.transform().ChildCount(); ++i) shown += post.transform().GetChild(i).gameObject().ActiveSelf();
    EXPECT_EQ(shown, c.partsShown);
    // The footprint covers the row, widened as the obstacle is, and nothing a lane away.
    const glm::vec3 along = post.transform().ForwardDir();
    EXPECT_TRUE(obstacle->Touches(c.position + along * c.rowLength, 0.1f));
    // Past the last part the footprint reaches 0.5 and the probe 0.1, so a point 1.2 further on is
    // clear.
    EXPECT_FALSE(obstacle->Touches(c.position + along * (c.rowLength + 1.2f), 0.1f));
    EXPECT_FALSE(obstacle->Touches(c.position + post.transform().RightDir() * (7.f / 3 * c.widthScale), 0.1f));
  }
  // A segment the runway does not have hides the obstacle with a warning.
  LevelItem level = Level({"templates/runner/post.json"});
  level.obstacleSetting[0].setting = simple(3, ObstaclePosition::Left, false, 0, {});
  generator->Generate(level, *runway, true);
  GameObject& post = *generator->Obstacles()[0].object;
  // Capturing starts after Generate, so the expected list holds just what Evaluate logs.
  engine::LogCapture log;
  post.GetComponent<LaneObstacle>()->Evaluate(post.transform(), *runway, *generator);
  EXPECT_FALSE(post.ActiveSelf());
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
            std::vector<std::string>{"LaneObstacle: level 'Test' obstacle 0 stands on segment 3 of a runway of 3; hidden"});
}

}  // namespace
