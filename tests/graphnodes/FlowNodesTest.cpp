/*
 * Checks ListRandom, which hands out a random element of a list, and YieldNode, which holds a flow
 * until something it is given has finished. Helper nodes supply the things to wait for: an
 * enumerator of waits, a single wait, and routines that have ended or still run. Tests build a
 * graph as JSON, load it with Run, advance frames, and then read the scene variables "Done" or
 * "Picked" to see how far the flow got. Run only loads, so nothing happens until a test steps or
 * starts a flow itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/graph/Flow.h"
#include "engine/graph/NodeRegistry.h"
#include "graph/GraphFixture.h"
#include "graphnodes/ListRandom.h"
#include "graphnodes/YieldNode.h"

namespace {

/// `steps` waits of `seconds` each, handed out one at a time.
class TestWaitSteps : public engine::GraphNode {
 public:
  // These values apply when the graph leaves the settings out; the test with an empty enumerator,
  // for one, sets only `steps`.
  int steps = 3;
  float seconds = 0.5f;
  static void Describe(engine::FieldList<TestWaitSteps>& f) {
    f.Field("steps", &TestWaitSteps::steps).Field("seconds", &TestWaitSteps::seconds);
  }

 protected:
  void Define() override {
    // Each evaluation makes a new Steps object from the current settings, so a count used up by
    // one flow does not shorten the next.
    AddValueOutput<std::shared_ptr<WaitEnumerator>>("value", [this](engine::Flow&) {
      struct Steps : WaitEnumerator {
        int left;
        engine::WaitForSeconds wait;
        Steps(int n, float s) : left(n), wait(s) {}
        // Compares before it decrements: with 3 steps it returns true three times and false on the
        // fourth call, and with 0 steps it is false on the first.
        bool MoveNext() override { return left-- > 0; }
        // Returns the same wait for each step, so 3 steps of 0.5 s add up to 1.5 s.
        engine::GraphValue Current() const override { return engine::GraphValue(wait); }
      };
      return std::shared_ptr<WaitEnumerator>(std::make_shared<Steps>(steps, seconds));
    });
  }
};
HERD_REGISTER_NODE(TestWaitSteps);

/// A wait of `seconds`.
class TestWait : public engine::GraphNode {
 public:
  float seconds = 0.5f;
  static void Describe(engine::FieldList<TestWait>& f) { f.Field("seconds", &TestWait::seconds); }

 protected:
  void Define() override {
    AddValueOutput("value", engine::PortTypeOf<engine::WaitForSeconds>(),
                   [this](engine::Flow&) { return engine::GraphValue(engine::WaitForSeconds(seconds)); });
  }
};
HERD_REGISTER_NODE(TestWait);

/// The handle of a routine of the host that has already ended.
class TestEndedRoutine : public engine::GraphNode {
 protected:
  void Define() override {
    AddValueOutput<engine::RoutineHandle>("value", [](engine::Flow& flow) {
      // The co_return is what makes this lambda a coroutine; without a co_yield it has nothing to
      // wait for.
      auto quick = []() -> engine::Routine { co_return; };
      return flow.Host().StartRoutine(quick());
    });
  }
};
HERD_REGISTER_NODE(TestEndedRoutine);

/// The handle of a routine of the host that runs for `seconds`.
class TestRunningRoutine : public engine::GraphNode {
 public:
  float seconds = 1.0f;
  static void Describe(engine::FieldList<TestRunningRoutine>& f) { f.Field("seconds", &TestRunningRoutine::seconds); }

 protected:
  void Define() override {
    AddValueOutput<engine::RoutineHandle>("value", [this](engine::Flow& flow) {
      // The duration is passed as a parameter, not captured: a coroutine keeps copies of its
      // parameters in its own frame, while captures live in the lambda object, which is gone once
      // this function returns and the routine still runs.
      auto slow = [](float s) -> engine::Routine { co_yield engine::WaitForSeconds(s); };
      return flow.Host().StartRoutine(slow(seconds));
    });
  }
};
HERD_REGISTER_NODE(TestRunningRoutine);

}  // namespace

namespace herd::test {
namespace {

class FlowNodesTest : public GraphTest {
 protected:
  /// Loads a scene whose host runs `graph`, with the scene variables "Done" (false) and
  /// "Picked" (a string).
  /// Each run writes a graph file of its own: loaded graphs are cached by path.
  void Run(const std::string& graph) {
    const std::string name = "g" + std::to_string(++runs_) + ".json";
    WriteGraph(name, graph);
    LoadScene(R"({"variables": {"Done": false, "Picked": ""}, "objects": [
        {"name": "Screens", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/)" + name + R"("}}]}]})");
  }
  int runs_ = 0;
  /// A graph: on start, the yield node "y" (`yieldNode`, plus `extra` nodes and `values`), then
  /// "Done" becomes true.
  std::string YieldGraph(const std::string& yieldNode, const std::string& extra = "", const std::string& values = "") {
    // The links name "y", so `yieldNode` must carry that id. `extra` follows it directly and has
    // to begin with a comma.
    return R"({"nodes": [{"id": "start", "type": "StartEvent"}, )" + yieldNode + extra +
           R"(, {"id": "done", "type": "SetSceneVariable", "settings": {"name": "Done"}, "defaults": {"value": true}}],
        "control": [{"from": ["start", "trigger"], "to": ["y", "enter"]}, {"from": ["y", "exit"], "to": ["done", "enter"]}],
        "values": [)" + values + "]}";
  }
  bool Done() { return Variables().IsTrue("Done"); }
  /// Frames until "Done", at most `limit`; -1 when it never came.
  int FramesUntilDone(int limit) {
    // Looks before it steps, so the result is the number of frames taken: 0 when "Done" was
    // already true, 1 when the first frame set it.
    for (int i = 0; i <= limit; ++i) {
      if (Done()) return i;
      Step();
    }
    return -1;
  }
};

// The pick node has no control links; it is evaluated when "set" asks for its value.
TEST_F(FlowNodesTest, ListRandomOnOneElementAlwaysYieldsIt) {
  Run(R"({"nodes": [{"id": "start", "type": "StartEvent"},
      {"id": "pick", "type": "ListRandom", "defaults": {"list": ["only"]}},
      {"id": "set", "type": "SetSceneVariable", "settings": {"name": "Picked"}}],
    "control": [{"from": ["start", "trigger"], "to": ["set", "enter"]}],
    "values": [{"from": ["pick", "one"], "to": ["set", "value"]}]})");
  Step();
  EXPECT_EQ(Variables().GetAs<std::string>("Picked"), "only");
}

TEST_F(FlowNodesTest, ListRandomDrawsEveryElementOverManyReads) {
  Run(R"({"nodes": [{"id": "start", "type": "StartEvent"},
      {"id": "pick", "type": "ListRandom", "defaults": {"list": ["a", "b", "c"]}},
      {"id": "set", "type": "SetSceneVariable", "settings": {"name": "Picked"}}],
    "control": [{"from": ["start", "trigger"], "to": ["set", "enter"]}],
    "values": [{"from": ["pick", "one"], "to": ["set", "value"]}]})");
  std::map<std::string, int> seen;
  auto* host = Object("Screens").GetComponent<engine::GraphHost>();
  auto* start = host->Instance()->FindNode("start");
  for (int i = 0; i < 300; ++i) {
    // Fires the start node's exit by hand instead of stepping, since the start event would give
    // only one draw. Each flow makes "set" read the pick node again.
    host->StartFlow(*start->FindControlOutput("trigger"));
    ++seen[Variables().GetAs<std::string>("Picked")];
  }
  ASSERT_EQ(seen.size(), 3u);
  // An even draw gives about 100 of 300 to each element, with a standard deviation near 8. The
  // bound of 60 lies almost five deviations lower, so chance alone hardly ever fails this, while a
  // clearly lopsided draw does.
  for (auto& [name, n] : seen) EXPECT_GT(n, 60) << name;
}

TEST_F(FlowNodesTest, ListRandomOnAnEmptyListFailsTheFlow) {
  // Has to exist before the graph runs in order to collect the error.
  engine::LogCapture log;
  Run(R"({"nodes": [{"id": "start", "type": "StartEvent"},
      {"id": "pick", "type": "ListRandom", "defaults": {"list": []}},
      {"id": "set", "type": "SetSceneVariable", "settings": {"name": "Picked"}}],
    "control": [{"from": ["start", "trigger"], "to": ["set", "enter"]}],
    "values": [{"from": ["pick", "one"], "to": ["set", "value"]}]})");
  Step();
  // The read fails before "set" can write, so the variable keeps its starting value.
  EXPECT_EQ(Variables().GetAs<std::string>("Picked"), "");
  ASSERT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
  EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find("outside a list of 0"), std::string::npos)
      << log.Texts(engine::LogLevel::Error)[0];
}

TEST_F(FlowNodesTest, YieldOnARunningRoutineWaitsUntilItEnds) {
  Run(YieldGraph(R"({"id": "y", "type": "YieldNode", "settings": {"type": "Coroutine"}})",
                 R"(, {"id": "r", "type": "TestRunningRoutine", "settings": {"seconds": 1.0}})",
                 R"({"from": ["r", "value"], "to": ["y", "coroutine"]})"));
  // The two checks fall 0.05 s before and after the routine's 1.0 s, which leaves room for frame
  // rounding.
  RunFor(0.95f);
  EXPECT_FALSE(Done());
  RunFor(0.1f);
  EXPECT_TRUE(Done());
}

TEST_F(FlowNodesTest, YieldOnAnEnumeratorHonoursEachWaitInTurn) {
  Run(YieldGraph(R"({"id": "y", "type": "YieldNode", "settings": {"type": "Enumerator"}})",
                 R"(, {"id": "steps", "type": "TestWaitSteps", "settings": {"steps": 3, "seconds": 0.5}})",
                 R"({"from": ["steps", "value"], "to": ["y", "enumerator"]})"));
  // Three waits of 0.5 s end at 1.5 s, and the checks are at 1.45 s and 1.55 s. Skipping a wait,
  // or running them side by side, would already fail the first one.
  RunFor(1.45f);
  EXPECT_FALSE(Done());
  RunFor(0.1f);
  EXPECT_TRUE(Done());
}

TEST_F(FlowNodesTest, YieldOnAnEmptyEnumeratorGoesOnAtOnce) {
  // Type 1 is Enumerator given by number. The first MoveNext returns false, so no wait is handed
  // out and "Done" is set within the same frame.
  Run(YieldGraph(R"({"id": "y", "type": "YieldNode", "settings": {"type": 1}})",
                 R"(, {"id": "steps", "type": "TestWaitSteps", "settings": {"steps": 0}})",
                 R"({"from": ["steps", "value"], "to": ["y", "enumerator"]})"));
  Step();
  EXPECT_TRUE(Done());
}

TEST_F(FlowNodesTest, YieldWithoutAnEnumeratorFailsAndStopsTheFlow) {
  engine::LogCapture log;
  Run(YieldGraph(R"({"id": "y", "type": "YieldNode", "settings": {"type": "Enumerator"}})"));
  // A missing enumerator is an error, unlike the other two types, which then wait one frame.
  // Running on for 0.5 s shows that the flow does not resume later and that the error is logged
  // once.
  RunFor(0.5f);
  EXPECT_FALSE(Done());
  EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
}

TEST_F(FlowNodesTest, YieldOnAnInstructionWaitsItOnce) {
  // The type is left out here, and the default one is what offers the "instruction" port.
  Run(YieldGraph(R"({"id": "y", "type": "YieldNode"})", R"(, {"id": "w", "type": "TestWait", "settings": {"seconds": 0.5}})",
                 R"({"from": ["w", "value"], "to": ["y", "instruction"]})"));
  const int frames = FramesUntilDone(60);
  // The range allows a little for starting and resuming around the 0.5 s. Waiting twice would take
  // about 60 frames and break the upper bound.
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 32);
}

TEST_F(FlowNodesTest, YieldWithNothingConnectedWaitsOneFrame) {
  for (const char* type : {"YieldInstruction", "Coroutine"}) {
    SCOPED_TRACE(type);
    Run(YieldGraph(std::string(R"({"id": "y", "type": "YieldNode", "settings": {"type": ")") + type + R"("}})"));
    // The first frame enters the yield node and suspends the flow; the second resumes it.
    Step();
    EXPECT_FALSE(Done());
    Step();
    EXPECT_TRUE(Done());
  }
}

TEST_F(FlowNodesTest, YieldOnAnEndedRoutineGoesOnAtTheNextResumption) {
  // The routine is over when the yield node gets its handle, yet the flow is still suspended once,
  // so "Done" comes in the second frame and not the first.
  Run(YieldGraph(R"({"id": "y", "type": "YieldNode", "settings": {"type": "Coroutine"}})",
                 R"(, {"id": "r", "type": "TestEndedRoutine"})", R"({"from": ["r", "value"], "to": ["y", "coroutine"]})"));
  Step();
  EXPECT_FALSE(Done());
  Step();
  EXPECT_TRUE(Done());
}

TEST_F(FlowNodesTest, AYieldNodeHasOnlyThePortOfItsType) {
  struct Case {
    const char* type;
    const char* port;
  };
  for (const Case& c : {Case{"YieldInstruction", "instruction"}, Case{"Enumerator", "enumerator"},
                        Case{"Coroutine", "coroutine"}}) {
    SCOPED_TRACE(c.type);
    Run(YieldGraph(std::string(R"({"id": "y", "type": "YieldNode", "settings": {"type": ")") + c.type + R"("}})"));
    auto* node = Object("Screens").GetComponent<engine::GraphHost>()->Instance()->FindNode("y");
    // Asserted because the next lines index element 0. The exact count also shows that the ports
    // of the other two types were not created.
    ASSERT_EQ(node->ValueInputs().size(), 1u);
    EXPECT_EQ(node->ValueInputs()[0]->Key(), c.port);
    EXPECT_FALSE(node->ValueInputs()[0]->HasDefault());
    EXPECT_EQ(node->ControlInputs().at(0)->Key(), "enter");
    EXPECT_EQ(node->ControlOutputs().at(0)->Key(), "exit");
  }
  // A connection to a port the type does not create is refused at load.
  const std::string error = [&] {
    // The node has its default type, which creates only "instruction", so the link to "enumerator"
    // has no port to go to.
    WriteGraph("bad.json", YieldGraph(R"({"id": "y", "type": "YieldNode"})", R"(, {"id": "steps", "type": "TestWaitSteps"})",
                                      R"({"from": ["steps", "value"], "to": ["y", "enumerator"]})"));
    return LoadError(R"({"objects": [{"name": "S", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/bad.json"}}]}]})");
  }();
  EXPECT_NE(error.find("no value input 'enumerator'"), std::string::npos) << error;
}

TEST_F(FlowNodesTest, PickerLabelsAreRegistered) {
  const engine::NodeType* list = engine::NodeRegistry::Lookup("ListRandom");
  const engine::NodeType* yield = engine::NodeRegistry::Lookup("YieldNode");
  ASSERT_TRUE(list && yield);
  EXPECT_EQ(list->labels.category, "Pelmor");
  EXPECT_EQ(list->labels.title, "List");
  EXPECT_EQ(yield->labels.category, "Pelmor/Time");
  EXPECT_EQ(yield->labels.title, "Yield");
  EXPECT_EQ(engine::NodeRegistry::Lookup("EventManagerBoolUnits")->labels.title, "EventManagerBoolUnits");
  // Lookup takes just a name, whereas this asks one module, so it also pins where the node is
  // registered.
  EXPECT_NE(engine::NodeRegistry::Of(engine::Module::Toolkit).Find("EventManagerTransformUnits"), nullptr);
}

}  // namespace
}  // namespace herd::test
