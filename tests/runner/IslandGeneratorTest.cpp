/*
 * Checks how strips of islands and lane paths are generated, then the command-line tool that
 * prints a strip. The generator tests build pieces from two small templates and compare kinds,
 * positions and the container they hang under across repeated runs. The path tests create marker
 * children under an inactive object and activate it, which makes the builder run. The tool is
 * called as a function with string streams, so its output, errors and exit code can be compared
 * directly.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/IslandTool.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/path/PathHolder.h"
#include "runner/IslandGenerator.h"
#include "runner/PathBuilder.h"
#include "support/AppFixture.h"
#include "toolkit/Common.h"

namespace {

using engine::GameObject;

class IslandGeneratorTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The templates are written before the app starts, so they are in place when Content::Template
    // reads them below.
    content.Write("a.json", R"({"name": "A"})");
    content.Write("b.json", R"({"name": "B"})");
    StartApp();
    app->NewScene("Islands");
    GameObject& go = GameObject::Create("Island Generator");
    // Kept away from the origin on purpose: pieces placed relative to the generator would miss the
    // positions expected later.
    go.transform().Position({5, 2, -4});
    generator = &go.AddComponent<IslandGenerator>();
    // The Z size of 4 is the distance between neighbouring pieces.
    generator->Size = {3, 3, 4};
    for (const char* path : {"a.json", "b.json"}) {
      IslandItem item;
      item.obj = engine::TemplateRef{path, engine::Content::Template(path)};
      generator->allIslandItems.push_back(item);
    }
  }
  // Each piece carries its template's name, so the names give the order of kinds along the strip.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> names;
    for (const auto& piece : generator->Islands) names.push_back(piece->Name());
    return names;
  }

  IslandGenerator* generator = nullptr;
};

TEST_F(IslandGeneratorTest, PiecesCycleTheShuffledKindsAlongWorldZ) {
  for (int seed : {0, 1, 2, 3}) {
    SCOPED_TRACE(seed);
    std::vector<std::string> order = {"A", "B"};
    // The expected order comes from the same shuffle with the same seed, so the test pins how the
    // order is used and not what the shuffle yields.
    Helper::Common::ShuffleArray(order, seed);
    generator->Generate({5, seed});
    const std::string a = order[0], b = order[1];
    EXPECT_EQ(Kinds(), (std::vector<std::string>{a, b, a, b, a}));
    // World positions, wherever the generator stands.
    ASSERT_EQ(generator->Islands.size(), 5u);
    // Piece 2 stands at 2 * 4 = 8 along world Z. Added to the generator's own position it would be
    // (5, 2, 4).
    EXPECT_EQ(generator->Islands[2]->transform().Position(), glm::vec3(0, 0, 8));
    EXPECT_EQ(generator->CurrentIsland().seed, seed);
  }
  // Four strips have been generated by now, so a single container shows that a new run does not
  // pile up beside the old one. Each comparison adds 0 or 1.
  size_t containers = 0;
  for (size_t i = 0; i < generator->transform().ChildCount(); ++i)
    containers += generator->transform().GetChild(i).gameObject().Name() == "Generated Island";
  EXPECT_EQ(containers, 1u);
}

TEST_F(IslandGeneratorTest, HiddenPiecesAndAnEmptyItemList) {
  // Set before generating, since the pieces take their visibility as they are made.
  generator->DefaultShow(false);
  generator->Generate({3, 9});
  ASSERT_EQ(generator->Islands.size(), 3u);
  for (const auto& piece : generator->Islands) EXPECT_FALSE(piece->ActiveSelf());

  // The three pieces of the last strip still exist here, so the next call has to clear them as
  // well as report the error.
  generator->allIslandItems.clear();
  engine::LogCapture log;
  generator->Generate({4, 9});
  EXPECT_EQ(log.Texts(engine::LogLevel::Error),
            std::vector<std::string>{
                "Island Generator: IslandGenerator has no island items for a strip of 4; the strip stays empty"});
  EXPECT_TRUE(generator->Islands.empty());
  engine::Transform* container = generator->transform().Find("Generated Island");
  // The container itself must survive an empty strip; only its children go.
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->ChildCount(), 0u);
  log.Clear();
  // A strip of length zero needs no items, so the empty list is no error this time. The log was
  // cleared so that the earlier message does not count.
  generator->Generate({0, 9});
  EXPECT_TRUE(log.Lines().empty());
}

class PathBuilderTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    app->NewScene("Paths");
  }
  // Built inactive so the markers are in place before the builder's creation step.
  GameObject& MakeBuilder(const std::vector<glm::vec3>& markers, bool withHolder) {
    GameObject& go = GameObject::Create("Lane");
    go.SetActive(false);
    // Optional, so the tests cover both a holder the builder finds and one it has to add.
    if (withHolder) go.AddComponent<engine::PathHolder>();
    go.AddComponent<PathBuilder>();
    // Markers are children in list order, and that order becomes the order of the path's anchors.
    // The parent stays at the origin, so local and world positions agree.
    for (size_t i = 0; i < markers.size(); ++i)
      GameObject::Create("Marker " + std::to_string(i), &go.transform()).transform().Position(markers[i]);
    // Activation runs the builder's creation step, so the path can be read as soon as this
    // function returns.
    go.SetActive(true);
    return go;
  }
};

TEST_F(PathBuilderTest, BuildsThroughTheMarkersOnTheHolderItFindsOrAdds) {
  for (bool withHolder : {false, true}) {
    SCOPED_TRACE(withHolder);
    GameObject& go = MakeBuilder({{0, 0, 0}, {1, 0, 5}, {0, 0, 10}}, withHolder);
    // One holder in both passes: an existing one is reused, a missing one is added once.
    EXPECT_EQ(go.GetComponents<engine::PathHolder>().size(), 1u);
    const engine::BezierPath* path = go.GetComponent<engine::PathHolder>()->Path();
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->Anchors().size(), 3u);
    EXPECT_EQ(path->Anchors()[1], glm::vec3(1, 0, 5));
    EXPECT_FLOAT_EQ(path->GlobalNormalsAngle(), 90);
    EXPECT_FALSE(path->Closed());
    EXPECT_EQ(go.GetComponent<PathBuilder>()->PathPoints().size(), 3u);
    // Removes this pass's lane so the next starts without it.
    engine::DestroyNow(go);
  }
}

TEST_F(PathBuilderTest, FewerThanTwoMarkersWarnAndBuildNothing) {
  for (size_t count : {0u, 1u}) {
    // A new capture for each pass, so the exact comparison below sees only that pass's warning.
    engine::LogCapture log;
    GameObject& go = MakeBuilder(std::vector<glm::vec3>(count, glm::vec3(1)), false);
    // The holder is there even though no path was built, so it can be dereferenced; only its path
    // is null.
    EXPECT_EQ(go.GetComponent<engine::PathHolder>()->Path(), nullptr);
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              std::vector<std::string>{"Lane: PathBuilder has " + std::to_string(count) +
                                       " marker(s), a path needs two; the previous path stays"});
    engine::DestroyNow(go);
  }
}

TEST(IslandTool, PrintsTheShippedStripAndRefusesBadArguments) {
  std::ostringstream out, err, again;
  EXPECT_EQ(herd::RunIslandTool({"--length", "4", "--seed", "3"}, out, err), 0) << err.str();
  std::ostringstream err2;
  herd::RunIslandTool({"--length", "4", "--seed", "3"}, again, err2);
  // The same length and seed must print the same text, byte for byte.
  EXPECT_EQ(out.str(), again.str());
  // Four lines, the n-th at z = 6 n (the scene's spacing), the kinds repeating after three.
  std::istringstream lines(out.str());
  std::string line;
  std::vector<std::string> kinds;
  for (int i = 0; std::getline(lines, line); ++i) {
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(line.rfind(std::to_string(i) + " ", 0), 0u) << line;
    EXPECT_NE(line.find("(0, 0, " + std::to_string(6 * i) + ")"), std::string::npos) << line;
    // Cuts out the kind between the index and the position: in "0 Name (0, 0, 0)" the bracket is
    // found at 6, and 6 - 2 = 4 characters follow the first two. This relies on one-digit indices,
    // which four lines keep to.
    kinds.push_back(line.substr(2, line.find(" (") - 2));
  }
  ASSERT_EQ(kinds.size(), 4u);
  // With three kinds, the fourth piece starts the cycle again.
  EXPECT_EQ(kinds[3], kinds[0]);
  EXPECT_NE(kinds[1], kinds[0]);

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The refusals cover a missing option, a negative number, text that is no number, and the
  // largest 32-bit int, which parses but exceeds the limit of 2000.
  const Case cases[] = {
      {{}, "herd islands: --length L is required (see herd islands --help)\n"},
      {{"--length", "-2"}, "herd islands: option '--length' expects a whole number from 0 to 2000, got '-2' (see herd islands --help)\n"},
      {{"--length", "x"}, "herd islands: option '--length' expects a whole number from 0 to 2000, got 'x' (see herd islands --help)\n"},
      {{"--length", "2147483647"},
       "herd islands: option '--length' expects a whole number from 0 to 2000, got '2147483647' (see herd islands --help)\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream o, e;
    // Bad arguments exit with 2, where the successful run above returned 0.
    EXPECT_EQ(herd::RunIslandTool(c.args, o, e), 2);
    EXPECT_EQ(e.str(), c.error);
  }
}

}  // namespace
