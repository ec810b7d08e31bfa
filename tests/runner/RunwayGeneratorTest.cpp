/*
 * Checks how a runway is laid: items picked by seed, straight pieces forced after too many turns,
 * segments chained end to start, pieces scaled to the width, and lane markers gathered into paths.
 * A test makes a generator, sets the start and end pieces or buildPath where it needs them, and
 * then calls Generate with a length and a seed, since those settings are read while laying.
 * Results come back through Segments, Points, PickedItems and the lane path creators. Templates
 * are 30 long and the width is 7, so the factor 7 / 30 runs through the expected numbers.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/Log.h"
#include "engine/path/PathHolder.h"
#include "runner/RunnerFixture.h"
#include "toolkit/SeededRandom.h"

namespace {

using engine::GameObject;

bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

class RunwayGeneratorTest : public herd::test::RunnerTest {};

// The first seed from 1 up whose first draws in [0, span) are `wanted`: worked out with the
// seeded generator alone, so the test knows which items the runway must pick.
int SeedStartingWith(std::vector<int> wanted, int span) {
  // The search has no upper limit, so the wanted values must lie in [0, span) or it will not find
  // a match.
  for (int seed = 1;; ++seed) {
    Pelmor::SeededRandom r(seed);
    bool ok = true;
    // A mismatch stops further draws for this seed, which does no harm because the next seed
    // starts a new generator.
    for (int w : wanted) ok = ok && r.Next(0, span) == w;
    if (ok) return seed;
  }
}

TEST_F(RunwayGeneratorTest, ThreeQuarterTurnsForceThreeFirstItemsThatDrawNothing) {
  // Item 1 turns right; three of them make 270 degrees, so segments 3 to 5 are item 0 (straight)
  // and segment 6 takes the draw that followed the first three.
  const int seed = SeedStartingWith({1, 1, 1}, 2);
  Pelmor::SeededRandom draws(seed);
  // Replays the draws of segments 0 to 2. The forced segments consume none, so the very next draw
  // belongs to segment 6.
  for (int i = 0; i < 3; ++i) draws.Next(0, 2);
  const int fourthDraw = draws.Next(0, 2);
  RunwayGenerator& g = MakeGenerator({Item("templates/runner/straight.json"),
                                      Item("templates/runner/straight.json", {0, 90, 0})});
  g.Generate({7, seed}, true);
  EXPECT_EQ(g.PickedItems(), (std::vector<int>{1, 1, 1, 0, 0, 0, fourthDraw}));
  EXPECT_EQ(g.ForcedItems(), (std::vector<bool>{false, false, false, true, true, true, false}));
  // Each segment is turned by the turns before it, not its own.
  const float yaws[] = {0, 90, 180, 270, 270, 270, 270};
  // Segment 3 already stands at 270 after three quarter turns, and the straight pieces add
  // nothing. Segment 6 is at 270 as well whichever item it drew, because its own turn would show
  // up in the segment after it.
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(g.Segments()[i]->transform().EulerAngles().y, yaws[i], 1e-2) << i;
}

TEST_F(RunwayGeneratorTest, TurnSumsCountEachSideAndOnlyYaw) {
  struct Case { const char* name; glm::vec3 turn; int length; std::vector<bool> forced; };
  // Three turns of -90 reach the limit on the left side just as three of 90 do on the right. With
  // a single item the forced pieces are that same turning item, so in the second case the turns go
  // on and segments 6 and 7 are forced too, beyond the usual three.
  const Case cases[] = {
      {"left turns", {0, -90, 0}, 5, {false, false, false, true, true}},
      {"a further crossing restarts the count", {0, 90, 0}, 8, {false, false, false, true, true, true, true, true}},
      {"no turn: added to the left sum, changes nothing", {0, 0, 0}, 6, std::vector<bool>(6, false)},
      {"pitch and roll never force", {90, 0, 90}, 6, std::vector<bool>(6, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunwayGenerator& g = MakeGenerator({Item("templates/runner/straight.json", c.turn)});
    // The seed has no influence here, as a draw from one item can give just index 0.
    g.Generate({c.length, 5}, true);
    EXPECT_EQ(g.ForcedItems(), c.forced);
  }
  // Pitch and roll still turn the segments after them.
  RunwayGenerator& g = MakeGenerator({Item("templates/runner/straight.json", {0, 0, 90})});
  g.Generate({2, 5}, true);
  EXPECT_NEAR(g.Segments()[1]->transform().EulerAngles().z, 90, 1e-2);
}

TEST_F(RunwayGeneratorTest, SegmentsChainEndToStartAndTurnWithTheRunway) {
  // Every segment turns right: the chain walks round a square of side 7 (30 scaled to 7).
  RunwayGenerator& g = MakeGenerator({Item("templates/runner/straight.json", {0, 90, 0})});
  g.Generate({4, 3}, true);
  // Segment 0 runs along +Z to (0, 0, 7), segment 1 along +X to (7, 0, 7), segment 2 along -Z to
  // (7, 0, 0), and segment 3 along -X back to the origin, which is why Size comes out as zero.
  const glm::vec3 at[] = {{0, 0, 0}, {0, 0, 7}, {7, 0, 7}, {7, 0, 0}};
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Near(g.Segments()[i]->transform().Position(), at[i])) << i;
  EXPECT_TRUE(Near(g.Size, {0, 0, 0}));
  ASSERT_EQ(g.Points.size(), 4u);
  // Segment 1 faces +X: its left lane lies towards +Z, at a third of the width.
  EXPECT_TRUE(Near(g.Points[1].left[0]->transform().Position(), {3.5f, 0, 7 + 7.f / 3}));
  // Searched by name, so this comes before the second generator below makes a container with the
  // same name. The count of 4 is the segments alone, as buildPath is off.
  EXPECT_EQ(GameObject::Find(RunwayGenerator::kContainerName)->transform().ChildCount(), 4u);

  // The same seed lays the same runway.
  RunwayGenerator& other = MakeGenerator({Item("templates/runner/straight.json", {0, 90, 0}),
                                          Item("templates/runner/plank.json", {0, -90, 0})});
  other.Generate({12, 77}, true);
  // Picks and positions are copied out as values, because the second Generate replaces the
  // segments they came from.
  const auto picks = other.PickedItems();
  std::vector<glm::vec3> positions;
  for (const auto& s : other.Segments()) positions.push_back(s->transform().Position());
  other.Generate({12, 77}, true);
  EXPECT_EQ(other.PickedItems(), picks);
  for (size_t i = 0; i < positions.size(); ++i) EXPECT_TRUE(Near(other.Segments()[i]->transform().Position(), positions[i]));
}

TEST_F(RunwayGeneratorTest, BodiesAndScaledChildrenFollowTheWidth) {
  struct Case { const char* body; glm::vec3 rotation; glm::vec3 position; glm::vec3 scale; glm::vec3 placed; };
  // The authored body height of 3 scaled by 7 / 30, which is 0.7.
  const float h = 3 * 7.f / 30;
  // A Cube gets a third of the width as its height, a Plank keeps its proportions. Unrotated
  // bodies authored at (0, 0, 1) sink by half their height, so their top lies at y = 0, and move
  // to z = 3.5, the middle of the segment. The Plank rolled by 180 drops by twice its height, to
  // -1.4, and keeps x and z. The last two, one at the origin and one turned by 90, stay where they
  // were.
  const Case cases[] = {
      {"Cube", {0, 0, 0}, {0, 0, 1}, {7, 7 * 0.33333334f, 7}, {0, -7 * 0.33333334f / 2, 3.5f}},
      {"Plank", {0, 0, 0}, {0, 0, 1}, {7, h, 7}, {0, -h / 2, 3.5f}},
      {"Plank", {0, 0, 180}, {2, 0, 1}, {7, h, 7}, {2, -2 * h, 1}},
      {"Plank", {0, 0, 0}, {0, 0, 0}, {7, h, 7}, {0, 0, 0}},
      {"Plank", {0, 90, 0}, {1, 2, 3}, {7, h, 7}, {1, 2, 3}},
  };
  // No items are needed, since ScaleTo is called directly and works from the width.
  RunwayGenerator& g = MakeGenerator({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    GameObject& piece = engine::Content::Instantiate("templates/runner/plank.json");
    engine::Transform& body = piece.transform().GetChild(0);
    // All cases share the plank template; the name of the body is what selects the height rule.
    body.gameObject().Name(c.body);
    body.LocalEulerAngles(c.rotation);
    body.LocalPosition(c.position);
    g.ScaleTo(piece);
    EXPECT_TRUE(Near(body.LocalScale(), c.scale));
    EXPECT_TRUE(Near(body.LocalPosition(), c.placed));
    EXPECT_TRUE(Near(piece.transform().Find("end")->LocalPosition(), {0, 0, 7}));
  }
}

TEST_F(RunwayGeneratorTest, StartAndEndPiecesScaleFromTheirAuthoredValues) {
  RunwayGenerator& g = MakeGenerator({Item("templates/runner/straight.json", {0, 90, 0})});
  g.runwayStart = MakePiece("Start");
  g.runwayEnd = MakePiece("End");
  // The second round catches scaling that builds on itself: starting from 7 instead of the
  // authored 30 would give 7 * 7 / 30, about 1.63.
  for (int generation = 0; generation < 2; ++generation) {
    SCOPED_TRACE(generation);
    g.Generate({2, 9}, true);
    for (GameObject* piece : {g.runwayStart.Get(), g.runwayEnd.Get()}) {
      EXPECT_TRUE(Near(piece->transform().GetChild(0).LocalScale(), {7, 3 * 7.f / 30, 7}));
      EXPECT_TRUE(Near(piece->transform().Find("end")->LocalPosition(), {0, 0, 7}));
    }
    EXPECT_TRUE(Near(g.runwayStart->transform().LocalPosition(), {0, 0, -7}));
    // The end piece follows the last segment and carries every turn, the last one's included.
    EXPECT_TRUE(Near(g.runwayEnd->transform().Position(), {7, 0, 7}));
    // Two segments with a right turn each: the first ends at (0, 0, 7), the second at (7, 0, 7),
    // and the turns add up to 180.
    EXPECT_NEAR(g.runwayEnd->transform().EulerAngles().y, 180, 1e-2);
  }
}

TEST_F(RunwayGeneratorTest, AnEmptyRunwayLeavesSizeAndFramesThePathsWithThePieces) {
  RunwayGenerator& g = MakeGenerator({Item("templates/runner/straight.json")});
  g.buildPath = true;
  // An arbitrary value that shows whether a runway of no segments writes to Size.
  g.Size = {1, 2, 3};
  g.runwayStart = MakePiece("Start");
  g.runwayEnd = MakePiece("End");
  // Moved and turned away first, so the checks below prove that Generate puts the piece back at
  // the origin.
  g.runwayEnd->transform().Position({50, 0, 50});
  g.runwayEnd->transform().EulerAngles({0, 45, 0});
  g.Generate({0, 1}, true);
  EXPECT_TRUE(g.Points.empty());
  EXPECT_TRUE(Near(g.Size, {1, 2, 3}));
  EXPECT_TRUE(Near(g.runwayEnd->transform().Position(), {0, 0, 0}));
  // A quaternion and its negative are the same rotation, so the absolute dot product with the
  // identity is compared with 1.
  EXPECT_NEAR(glm::abs(glm::dot(g.runwayEnd->transform().Rotation(), glm::quat(1, 0, 0, 0))), 1, 1e-5);
  // Start at z = -7 with its centre marker at -3.5, the end piece's at 3.5.
  ASSERT_NE(g.PathCenterCreator(), nullptr);
  const engine::BezierPath* center = g.PathCenterCreator()->Path();
  ASSERT_NE(center, nullptr);
  // One centre marker from each piece, just enough for a path.
  EXPECT_EQ(center->Anchors().size(), 2u);
  EXPECT_TRUE(Near(center->PointAtTime(0), {0, 0, -3.5f}));
  EXPECT_TRUE(Near(center->PointAtTime(1), {0, 0, 3.5f}));
  EXPECT_NEAR(center->GlobalNormalsAngle(), 90, 1e-6);
}

TEST_F(RunwayGeneratorTest, LanePathsRunThroughActiveMarkersInHierarchyOrder) {
  // A segment with a second, nested centre marker and a left marker that is switched off.
  WriteSegment("templates/runner/marked.json", "Marked", "Cube",
               R"(, {"name": "deck", "transform": {"position": [0, 0, 0]}, "children": [
                   {"name": "center", "transform": {"position": [0, 0, 25]}},
                   {"name": "left", "active": false}]})");
  RunwayGenerator& g = MakeGenerator({Item("templates/runner/marked.json")});
  g.buildPath = true;
  g.Generate({3, 1}, true);
  ASSERT_EQ(g.Points.size(), 3u);
  EXPECT_EQ(g.Points[0].left.size(), 1u);
  ASSERT_EQ(g.Points[0].center.size(), 2u);
  // The nested marker is not a scaled child: it keeps its authored 25.
  EXPECT_TRUE(Near(g.Points[1].center[1]->transform().Position(), {0, 0, 7 + 25}));
  const engine::BezierPath* center = g.PathCenterCreator()->Path();
  ASSERT_NE(center, nullptr);
  // Two centre markers on each of three segments make 6 anchors; the left lane has 3 because the
  // switched-off marker is left out.
  EXPECT_EQ(center->Anchors().size(), 6u);
  EXPECT_EQ(g.PathLeftCreator()->Path()->Anchors().size(), 3u);
  EXPECT_EQ(g.PathRightCreator()->Path()->Anchors().size(), 3u);
  // Anchor i is marker i % 2 of segment i / 2. The anchors follow the hierarchy and are not sorted
  // by distance: they begin at z = 3.5, 25, 10.5, 32.
  for (size_t i = 0; i < 6; ++i)
    EXPECT_TRUE(Near(center->Anchors()[i], g.Points[i / 2].center[i % 2]->transform().Position()));
  GameObject* container = GameObject::Find(RunwayGenerator::kContainerName);
  for (const char* lane : {"leftObj", "centerObj", "rightObj"}) EXPECT_NE(container->transform().Find(lane), nullptr);
}

TEST_F(RunwayGeneratorTest, EditorRebuildsTheContainerAndPlayAddsToIt) {
  RunwayGenerator& g = MakeGenerator({Item("templates/runner/straight.json")});
  g.Generate({2, 1}, true);
  g.Generate({3, 1}, true);
  EXPECT_EQ(g.transform().ChildCount(), 1u);
  EXPECT_EQ(g.transform().Find(RunwayGenerator::kContainerName)->ChildCount(), 3u);
  g.Generate({2, 1}, false);
  EXPECT_EQ(g.transform().ChildCount(), 1u);
  // The three segments of the last editor build stay and play mode adds two.
  EXPECT_EQ(g.transform().Find(RunwayGenerator::kContainerName)->ChildCount(), 5u);
  // Without a container, play mode lays at the scene's top level.
  RunwayGenerator& bare = MakeGenerator({Item("templates/runner/straight.json")});
  bare.Generate({2, 1}, false);
  EXPECT_EQ(bare.transform().ChildCount(), 0u);
  EXPECT_EQ(bare.Segments()[0]->transform().Parent(), nullptr);
}

TEST_F(RunwayGeneratorTest, BadItemsAreOneErrorLineAndLayNothing) {
  struct Case { const char* name; std::vector<RunwayItem> items; const char* error; };
  RunwayItem noTemplate;
  const Case cases[] = {
      {"no items", {},
       "RunwayGenerator on 'Runway': no runway items to lay a runway of 4 segments; nothing laid"},
      {"no template", {Item("templates/runner/straight.json"), noTemplate},
       "RunwayGenerator on 'Runway': runway item 1 has no template; nothing laid"},
      {"no end marker", {Item("templates/runner/no_end.json")},
       "RunwayGenerator on 'Runway': runway item 0 ('templates/runner/no_end.json') has no \"end\" child; "
       "nothing laid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened anew for each case, so the comparison also proves that a bad item logs exactly one
    // error.
    engine::LogCapture log;
    RunwayGenerator& g = MakeGenerator(c.items);
    g.Generate({4, 1}, true);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error), std::vector<std::string>{c.error});
    // In the second case item 0 is usable, yet nothing is laid: the whole list has to pass before
    // the first segment goes down.
    EXPECT_TRUE(g.Points.empty());
    EXPECT_EQ(g.transform().ChildCount(), 0u);
  }
  // No items and nothing to lay is no error.
  engine::LogCapture log;
  MakeGenerator({}).Generate({0, 1}, true);
  EXPECT_TRUE(log.Texts().empty());
}

TEST_F(RunwayGeneratorTest, ALaneWithFewerThanTwoMarkersGetsNoPath) {
  // Two children named center give that lane its minimum of two markers, while left and right have
  // none.
  content.Write("templates/runner/one_lane.json", R"({"name": "OneLane", "children": [
    {"name": "Cube"}, {"name": "start"}, {"name": "end", "transform": {"position": [0, 0, 30]}},
    {"name": "center"}, {"name": "center", "transform": {"position": [0, 0, 15]}}, {"name": "x"}]})");
  RunwayGenerator& g = MakeGenerator({Item("templates/runner/one_lane.json")});
  g.buildPath = true;
  engine::LogCapture log;
  g.Generate({1, 1}, true);
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
            (std::vector<std::string>{"RunwayGenerator on 'Runway': lane 'left' has 0 marker(s); it gets no path",
                                      "RunwayGenerator on 'Runway': lane 'right' has 0 marker(s); it gets no path"}));
  ASSERT_NE(g.PathLeftCreator(), nullptr);
  // The creator exists even when its lane has no path, so code that uses a lane has to check
  // Path() for null.
  EXPECT_EQ(g.PathLeftCreator()->Path(), nullptr);
  EXPECT_NE(g.PathCenterCreator()->Path(), nullptr);
}

}  // namespace
