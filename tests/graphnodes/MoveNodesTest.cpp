#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/graph/GraphAsset.h"
#include "engine/graph/GraphHost.h"
#include "engine/graph/NodeRegistry.h"
#include "engine/graph/Operations.h"
#include "graph/GraphFixture.h"
#include "graphnodes/DoMoveAfterUnit.h"
#include "graphnodes/DoMoveAndHideUnit.h"

namespace {

using engine::GameObject;

/// Records the flows that reach it, with the frame and the object they carry.
class MoveNodesProbe : public engine::Component {
 public:
  std::vector<std::string> calls;
  void Reached(engine::GameObject* moved) {
    calls.push_back((moved ? moved->Name() : "none") + "@" + std::to_string(engine::Time::FrameCount()));
  }
};
HERD_REGISTER_COMPONENT(MoveNodesProbe);
HERD_REGISTER_OPERATION(MoveNodesProbe, Reached, {"moved"});

/// A host with objects A (at (1, 2, 3) under a parent at (5, 0, 0)) and B, a "Go" event, the
/// move node under test, and the probe after it fed with the node's "result". Frames are
/// 0.02 s long, so waits of 0.05 s never end on a frame boundary.
class MoveNodesTest : public herd::test::GraphTest {
 protected:
  static constexpr float kFrame = 0.02f;

  /// `input` is the node's control input key; `defaults` its port defaults.
  void LoadMove(const std::string& type, const std::string& input, const std::string& defaults,
                const std::string& tranFrom = "") {
    // Graph files are read once per application: each load gets a file of its own.
    const std::string graph = "move" + std::to_string(++loads) + ".json";
    WriteGraph(graph, R"({
      "nodes": [
        {"id": "go", "type": "CustomEvent", "settings": {"name": "Go", "arguments": 1}},
        {"id": "move", "type": ")" + type + R"(", "defaults": )" + defaults + R"(},
        {"id": "probe", "type": "CallOperation", "settings": {"component": "MoveNodesProbe", "operation": "Reached"}},
        {"id": "mark", "type": "SetObjectActive", "defaults": {"target": "Marker", "active": true}}
      ],
      "control": [
        {"from": ["go", "trigger"], "to": ["move", ")" + input + R"("]},
        {"from": ["move", "outputTrigger"], "to": ["probe", "enter"]},
        {"from": ["probe", "exit"], "to": ["mark", "enter"]}
      ],
      "values": [)" + (tranFrom.empty() ? "" : R"({"from": ["go", "arg0"], "to": ["move", "tran"]},)") +
                                  R"({"from": ["move", "result"], "to": ["probe", "moved"]}]
    })");
    LoadScene(R"({"objects": [
      {"name": "Host", "components": [
        {"type": "GraphHost", "fields": {"graph": "graphs/)" + graph + R"(", "objects": {"A": "Parent/A", "B": "B", "Marker": "Marker"}}},
        {"type": "MoveNodesProbe"}]},
      {"name": "Parent", "transform": {"position": [5, 0, 0]}, "children": [
        {"name": "A", "transform": {"position": [1, 2, 3]}}]},
      {"name": "B", "transform": {"position": [-2, 0, 0]}},
      {"name": "Marker", "active": false}]})");
    Frames(1);
  }
  void Frames(int n) { app->RunFrames(n, kFrame); }
  /// Raises "Go" between frames; its argument is the object to move (when the graph wires it).
  void Go(const std::string& object = "") {
    std::vector<engine::GraphValue> args;
    if (!object.empty()) args.emplace_back(&Object(object));
    else args.emplace_back();
    Object("Host").GetComponent<engine::GraphHost>()->RaiseCustomEventValues("Go", args);
  }
  int loads = 0;
  std::vector<std::string>& Calls() { return Object("Host").GetComponent<MoveNodesProbe>()->calls; }
  glm::vec3 At(const std::string& path) { return Object(path).transform().Position(); }
};

bool Near(glm::vec3 a, glm::vec3 b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

TEST_F(MoveNodesTest, NodesRegisterWithTheirLabelsAndExactPortKeys) {
  struct Case {
    const char* type;
    const char* title;
    const char* subtitle;
    const char* input;
  };
  const Case cases[] = {{"DoMoveAfterUnit", "Do move after", "Do move after run", "InputTrigger"},
                        {"DoMoveAndHideUnit", "Do move and hide", "Do move end will hide", "inputTrigger"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const engine::NodeType* type = engine::NodeRegistry::Lookup(c.type);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->labels.category, "Pelmor");
    EXPECT_EQ(type->labels.title, c.title);
    EXPECT_EQ(type->labels.subtitle, c.subtitle);
    EXPECT_NE(engine::NodeRegistry::Of(engine::Module::Game).Find(c.type), nullptr);

    LoadMove(c.type, c.input, "{}");
    auto* node = dynamic_cast<DoMoveUnitBase*>(Object("Host").GetComponent<engine::GraphHost>()->Instance()->FindNode("move"));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->ControlInputs().size(), 1u);
    EXPECT_EQ(node->ControlInputs()[0]->Key(), c.input);
    EXPECT_EQ(node->ControlInputs()[0]->IsRoutine(), std::string(c.type) == "DoMoveAfterUnit");
    ASSERT_EQ(node->ControlOutputs().size(), 1u);
    EXPECT_EQ(node->ControlOutputs()[0]->Key(), "outputTrigger");
    std::vector<std::string> inputs;
    for (const auto& in : node->ValueInputs()) inputs.push_back(in->Key());
    EXPECT_EQ(inputs, (std::vector<std::string>{"IsLocal", "tran", "to", "duration"}));
    ASSERT_EQ(node->ValueOutputs().size(), 1u);
    EXPECT_EQ(node->ValueOutputs()[0]->Key(), "result");
    ASSERT_EQ(node->Successions().size(), 1u);
    EXPECT_EQ(node->Successions()[0].first, node->ControlInputs()[0].get());
    EXPECT_EQ(node->Successions()[0].second, node->ControlOutputs()[0].get());
  }
  // The other node's input key is not this one's.
  WriteGraph("bad.json", R"({"nodes": [{"id": "go", "type": "StartEvent"}, {"id": "move", "type": "DoMoveAfterUnit"}],
    "control": [{"from": ["go", "trigger"], "to": ["move", "inputTrigger"]}]})");
  EXPECT_NE(LoadError(R"({"objects": [{"name": "Host", "components": [
    {"type": "GraphHost", "fields": {"graph": "graphs/bad.json"}}]}]})"),
            "");
}

TEST_F(MoveNodesTest, MoveAfterWithNoDurationGoesOnAtTheFirstLookAfterArriving) {
  LoadMove("DoMoveAfterUnit", "InputTrigger", R"({"tran": "B", "to": [0, 0, 7]})");
  Go();  // at t = 0.02, after frame 1
  Frames(1);
  EXPECT_TRUE(Near(At("B"), {0, 0, 7})) << "arrives at the tween step of frame 2";
  EXPECT_TRUE(Calls().empty());
  Frames(1);
  EXPECT_TRUE(Calls().empty()) << "not before 0.05 s";
  Frames(1);  // frame 4, t = 0.08: the first look at or after t = 0.07
  EXPECT_EQ(Calls(), std::vector<std::string>{"B@4"});
  EXPECT_TRUE(Object("Marker").ActiveSelf());
  Frames(10);
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(MoveNodesTest, MoveAfterFiredTwiceGoesOnTwiceAndReportsTheSecondTransform) {
  LoadMove("DoMoveAfterUnit", "InputTrigger", R"({"to": [0, 0, 7], "duration": 0.09})", "wired");
  Go("Parent/A");  // t = 0.02: arrives at frame 6 (t = 0.12); looks at frames 4 and 7
  Frames(1);
  Go("B");  // t = 0.04: arrives at frame 7 (t = 0.14); looks at frames 5 and 8
  Frames(4);
  EXPECT_TRUE(Near(At("Parent/A"), {0, 0, 7}));
  EXPECT_FALSE(Near(At("B"), {0, 0, 7}));
  EXPECT_TRUE(Calls().empty());
  Frames(3);
  EXPECT_TRUE(Near(At("B"), {0, 0, 7}));
  // Each firing goes on once, when its own move has finished; "result" is the latest write.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"B@7", "B@8"}));
}

TEST_F(MoveNodesTest, LocalMovesAreRelativeToTheParent) {
  struct Case {
    const char* type;
    const char* input;
    bool local;
    glm::vec3 expected;
  };
  const Case cases[] = {{"DoMoveAfterUnit", "InputTrigger", true, {5, 0, 0}},
                        {"DoMoveAfterUnit", "InputTrigger", false, {0, 0, 0}},
                        {"DoMoveAndHideUnit", "inputTrigger", true, {5, 0, 0}},
                        {"DoMoveAndHideUnit", "inputTrigger", false, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.local ? " local" : " world"));
    LoadMove(c.type, c.input, std::string(R"({"tran": "A", "to": [0, 0, 0], "duration": 0.1, "IsLocal": )") +
                                  (c.local ? "true" : "false") + "}");
    Go();
    Frames(10);
    EXPECT_TRUE(Near(At("Parent/A"), c.expected));
  }
}

TEST_F(MoveNodesTest, MoveAndHideGoesOnAtOnceAndHidesOnArrival) {
  LoadMove("DoMoveAndHideUnit", "inputTrigger", R"({"tran": "B", "to": [0, 0, 7], "duration": 0.09})");
  Go();  // t = 0.02; the move ends at frame 6 (t = 0.12)
  // The nodes after it ran inside the raise, with the object still where it was.
  EXPECT_EQ(Calls(), std::vector<std::string>{"B@1"});
  EXPECT_TRUE(Object("Marker").ActiveSelf());
  EXPECT_TRUE(Near(At("B"), {-2, 0, 0}));
  Frames(4);
  EXPECT_TRUE(Object("B").ActiveSelf());
  EXPECT_FALSE(Near(At("B"), {0, 0, 7}));
  Frames(1);
  EXPECT_FALSE(Object("B").ActiveSelf());
  EXPECT_TRUE(Near(At("B"), {0, 0, 7}));
}

TEST_F(MoveNodesTest, UnconnectedTargetAndDurationMoveToTheOriginAtTheNextUpdate) {
  for (const auto& [type, input] : {std::pair{"DoMoveAfterUnit", "InputTrigger"}, std::pair{"DoMoveAndHideUnit", "inputTrigger"}}) {
    SCOPED_TRACE(type);
    LoadMove(type, input, R"({"tran": "B"})");
    Go();
    EXPECT_TRUE(Near(At("B"), {-2, 0, 0}));
    Frames(1);
    EXPECT_TRUE(Near(At("B"), {0, 0, 0}));
    EXPECT_EQ(Object("B").ActiveSelf(), std::string(type) == "DoMoveAfterUnit");
  }
}

TEST_F(MoveNodesTest, KilledMovesNeverGoOnNorHide) {
  for (const auto& [type, input] : {std::pair{"DoMoveAfterUnit", "InputTrigger"}, std::pair{"DoMoveAndHideUnit", "inputTrigger"}}) {
    SCOPED_TRACE(type);
    LoadMove(type, input, R"({"tran": "B", "to": [0, 0, 7], "duration": 0.2})");
    Go();
    Frames(2);
    engine::Tweens::KillAll();
    Frames(30);
    EXPECT_TRUE(Object("B").ActiveSelf());
    // Move-and-hide went on inside the raise; move-after never does.
    EXPECT_EQ(Calls().size(), std::string(type) == "DoMoveAfterUnit" ? 0u : 1u);
    // The waiting flow ends with its host, quietly.
    engine::LogCapture log;
    engine::DestroyNow(Object("Host"));
    Frames(5);
    EXPECT_TRUE(log.Texts().empty());
  }
}

TEST_F(MoveNodesTest, WithoutATransformNothingMovesAndTheFlowGoesOn) {
  LoadMove("DoMoveAfterUnit", "InputTrigger", R"({"to": [0, 0, 7]})");
  Go();  // t = 0.02: one look, at frame 4
  Frames(3);
  EXPECT_TRUE(Object("Marker").ActiveSelf());
  EXPECT_EQ(Calls(), std::vector<std::string>{"none@4"});
}

}  // namespace
