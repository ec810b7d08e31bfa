/*
 * Runs graphs whose nodes wait across frames and checks what happens in which frame. The tests
 * load a scene with one graph host, step the application, raise events on the host, and look at
 * either the Panel object or the frame-stamped calls in a log component. Small test nodes written
 * as coroutines cover a routine that names its output, one that names none and one that never
 * waits. Raising an event runs the flow at once up to its first wait; the rest follows in later
 * frames.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/graph/Flow.h"
#include "engine/graph/GraphHost.h"
#include "engine/graph/NodeRegistry.h"
#include "engine/graph/Operations.h"
#include "engine/graph/WaitNode.h"
#include "graph/GraphFixture.h"

namespace {

using engine::ControlInput;
using engine::ControlOutput;
using engine::Flow;
using engine::GameObject;
using engine::GraphHost;
using engine::Routine;
using engine::ValueInput;
using engine::ValueOutput;

/// Records what the graphs do, with the frame of each call.
class GraphRoutineLog : public engine::Component {
 public:
  std::vector<std::string> calls;
  // A call with "late" in frame 7 is stored as late@7. A call made between frames gets the number
  // of the frame that ran last.
  void Note(const std::string& what) { calls.push_back(what + "@" + std::to_string(engine::Time::FrameCount())); }
  void Count(int count) { Note("count " + std::to_string(count)); }
};
HERD_REGISTER_COMPONENT(GraphRoutineLog);
// The name in braces is the key of the value input that a CallOperation node offers for the
// parameter; the graphs below connect to it or give it a default.
HERD_REGISTER_OPERATION(GraphRoutineLog, Note, {"what"});
HERD_REGISTER_OPERATION(GraphRoutineLog, Count, {"count"});

/// A routine node as the game's move nodes are written: waits "frames" frames, remembers the
/// count in a node member that "result" reports, and goes on through "outputTrigger".
class TestCountdownUnit : public engine::GraphNode {
 public:
  ControlInput* InputTrigger = nullptr;
  ControlOutput* OutputTrigger = nullptr;
  ValueInput* frames = nullptr;
  ValueOutput* result = nullptr;
  // Belongs to the node and not to a flow, so flows that overlap here share it, and result reports
  // the count of the one that started last.
  int lastFrames = 0;

 protected:
  void Define() override {
    // The graphs have to spell the port keys as they are here: the input's begins with a capital,
    // the output's does not.
    InputTrigger = &AddRoutineInput("InputTrigger", &TestCountdownUnit::Run);
    OutputTrigger = &AddControlOutput("outputTrigger");
    frames = &AddValueInput<int>("frames", 2);
    // Computed when another node asks for it, so a node after the countdown reads the count that
    // Run has stored.
    result = &AddValueOutput<int>("result", [this](Flow&) { return lastFrames; });
    Succession(*InputTrigger, *OutputTrigger);
  }

 private:
  Routine Run(Flow& flow) {
    const int count = flow.GetValue<int>(*frames);
    lastFrames = count;
    // Each yield gives up one frame. Raised after frame 2 with a count of 3, the routine resumes
    // in frames 3, 4 and 5 and ends in 5. A count of zero or less skips the loop.
    for (int i = 0; i < count; ++i) co_yield nullptr;
    // Without this the flow would end with the routine, as it does in TestDeadEndUnit.
    flow.ContinueWith(*OutputTrigger);
  }
};
HERD_REGISTER_NODE(TestCountdownUnit);

/// A routine input that ends without naming an output: the flow ends there.
class TestDeadEndUnit : public engine::GraphNode {
 public:
  ControlOutput* next = nullptr;

 protected:
  void Define() override {
    AddRoutineInput("enter", &TestDeadEndUnit::Run);
    next = &AddControlOutput("next");
  }

 private:
  Routine Run(Flow&) { co_yield nullptr; }
};
HERD_REGISTER_NODE(TestDeadEndUnit);

/// A wait node whose routine never waits: the flow goes on through "exit" at once.
class TestNoWait : public engine::WaitNode {
 protected:
  // The co_return is what makes this function a coroutine; with an empty body it would return no
  // Routine at all.
  Routine Await(Flow&) override { co_return; }
};
HERD_REGISTER_NODE(TestNoWait);

class GraphRoutineTest : public herd::test::GraphTest {
 protected:
  // Call only after LoadHost, as Object throws when the scene has no Host.
  std::vector<std::string>& Calls() { return Object("Host").GetComponent<GraphRoutineLog>()->calls; }
  // The variables text must be a JSON object, since it is pasted into the scene as it is. Panel
  // starts inactive so that a graph that shows it leaves a trace, and the log sits beside the
  // host, where the calls of the operation nodes land.
  void LoadHost(const std::string& graph, const std::string& variables = "{}") {
    WriteGraph("g.json", graph);
    LoadScene(R"({"variables": )" + variables + R"(, "objects": [
      {"name": "Host", "components": [
        {"type": "GraphHost", "fields": {"graph": "graphs/g.json", "objects": {"Panel": "Panel"}}},
        {"type": "GraphRoutineLog"}]},
      {"name": "Panel", "active": false}]})");
  }
};

TEST_F(GraphRoutineTest, StartSetsTheVariableWaitsHalfASecondThenShowsTheObject) {
  LoadHost(R"({
    "nodes": [
      {"id": "start", "type": "StartEvent"},
      {"id": "play", "type": "SetSceneVariable", "settings": {"name": "GameType"}, "defaults": {"value": true}},
      {"id": "wait", "type": "WaitSeconds", "defaults": {"seconds": 0.5}},
      {"id": "show", "type": "SetObjectActive", "defaults": {"target": "Panel"}}
    ],
    "control": [
      {"from": ["start", "trigger"], "to": ["play", "enter"]},
      {"from": ["play", "exit"], "to": ["wait", "enter"]},
      {"from": ["wait", "exit"], "to": ["show", "enter"]}
    ]
  })", R"({"GameType": false})");
  // Frames are 1/60 s: the start runs in frame 1 at t = 1/60, the wait ends at t = 31/60.
  Step();
  EXPECT_TRUE(Variables().IsTrue("GameType"));
  EXPECT_FALSE(Object("Panel").ActiveSelf());
  // Goes up to frame 29, two short of the end of the wait at frame 31; the next step reaches frame
  // 32, one past it. The slack keeps rounding in the summed frame times from deciding the result.
  Step(28);
  EXPECT_FALSE(Object("Panel").ActiveSelf());
  Step(3);
  EXPECT_TRUE(Object("Panel").ActiveSelf());
}

TEST_F(GraphRoutineTest, OverlappingFlowsThroughOneWaitKeepTheirOwnArguments) {
  LoadHost(R"({
    "nodes": [
      {"id": "ev", "type": "CustomEvent", "settings": {"name": "Score", "arguments": 1}},
      {"id": "wait", "type": "WaitSeconds", "defaults": {"seconds": 0.25}},
      {"id": "note", "type": "CallOperation", "settings": {"component": "GraphRoutineLog", "operation": "Note"}}
    ],
    "control": [{"from": ["ev", "trigger"], "to": ["wait", "enter"]}, {"from": ["wait", "exit"], "to": ["note", "enter"]}],
    "values": [{"from": ["ev", "arg0"], "to": ["note", "what"]}]
  })");
  Step();
  GraphHost& host = *Object("Host").GetComponent<GraphHost>();
  host.RaiseCustomEvent("Score", {std::string("first")});
  Step(6);
  // The first flow is still waiting in the same node, until frame 16. If the node held the
  // argument, both notes would read "second".
  host.RaiseCustomEvent("Score", {std::string("second")});
  Step(30);
  // Raised after frame 1 (t = 1/60) and after frame 7; each waits 15 frames.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"first@16", "second@22"}));
}

TEST_F(GraphRoutineTest, RoutineNodesNameTheOutputTheFlowGoesOnThrough) {
  LoadHost(R"({
    "nodes": [
      {"id": "ev", "type": "CustomEvent", "settings": {"name": "Go"}},
      {"id": "count", "type": "TestCountdownUnit", "defaults": {"frames": 3}},
      {"id": "note", "type": "CallOperation", "settings": {"component": "GraphRoutineLog", "operation": "Count"}},
      {"id": "instant", "type": "TestNoWait"},
      {"id": "now", "type": "CallOperation", "settings": {"component": "GraphRoutineLog", "operation": "Note"},
       "defaults": {"what": "instant"}},
      {"id": "end", "type": "TestDeadEndUnit"},
      {"id": "never", "type": "CallOperation", "settings": {"component": "GraphRoutineLog", "operation": "Note"},
       "defaults": {"what": "never"}}
    ],
    "control": [
      {"from": ["ev", "trigger"], "to": ["instant", "enter"]},
      {"from": ["instant", "exit"], "to": ["now", "enter"]},
      {"from": ["now", "exit"], "to": ["count", "InputTrigger"]},
      {"from": ["count", "outputTrigger"], "to": ["note", "enter"]},
      {"from": ["note", "exit"], "to": ["end", "enter"]},
      {"from": ["end", "next"], "to": ["never", "enter"]}
    ],
    "values": [{"from": ["count", "result"], "to": ["note", "count"]}]
  })");
  Step(2);
  Object("Host").GetComponent<GraphHost>()->RaiseCustomEvent("Go");
  // The wait that does not wait goes on inside the raise; three one-frame waits end in the
  // routine step of frame 5.
  EXPECT_EQ(Calls(), std::vector<std::string>{"instant@2"});
  // Leaves the dead end time to finish. Its flow stops without taking next, so "never" must not
  // appear although it is connected.
  Step(10);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"instant@2", "count 3@5"}));
}

TEST_F(GraphRoutineTest, AWaitingFlowStopsWithItsHostsObject) {
  LoadHost(R"({
    "nodes": [
      {"id": "ev", "type": "CustomEvent", "settings": {"name": "Go"}},
      {"id": "wait", "type": "WaitSeconds", "defaults": {"seconds": 0.1}},
      {"id": "show", "type": "SetObjectActive", "defaults": {"target": "Panel"}}
    ],
    "control": [{"from": ["ev", "trigger"], "to": ["wait", "enter"]}, {"from": ["wait", "exit"], "to": ["show", "enter"]}]
  })");
  Step();
  Object("Host").GetComponent<GraphHost>()->RaiseCustomEvent("Go");
  // Switching the object off drops the waiting flow, and switching it on again does not bring it
  // back. The 30 frames that follow are far more than the 6 that 0.1 s takes.
  Object("Host").SetActive(false);
  Object("Host").SetActive(true);
  Step(30);
  EXPECT_FALSE(Object("Panel").ActiveSelf());
  // Destroyed while waiting: nothing runs and nothing is logged.
  engine::LogCapture log;
  Object("Host").GetComponent<GraphHost>()->RaiseCustomEvent("Go");
  engine::Destroy(Object("Host"));
  Step(30);
  EXPECT_FALSE(Object("Panel").ActiveSelf());
  EXPECT_TRUE(log.Texts().empty());
}

TEST_F(GraphRoutineTest, ASequenceStepThatWaitsGoesOnBesideTheNextStep) {
  LoadHost(R"({
    "nodes": [
      {"id": "ev", "type": "CustomEvent", "settings": {"name": "Go", "arguments": 1}},
      {"id": "seq", "type": "Sequence"},
      {"id": "wait", "type": "WaitSeconds", "defaults": {"seconds": 0.1}},
      {"id": "late", "type": "CallOperation", "settings": {"component": "GraphRoutineLog", "operation": "Note"}},
      {"id": "early", "type": "CallOperation", "settings": {"component": "GraphRoutineLog", "operation": "Note"},
       "defaults": {"what": "early"}}
    ],
    "control": [
      {"from": ["ev", "trigger"], "to": ["seq", "enter"]},
      {"from": ["seq", "then0"], "to": ["wait", "enter"]},
      {"from": ["wait", "exit"], "to": ["late", "enter"]},
      {"from": ["seq", "then1"], "to": ["early", "enter"]}
    ],
    "values": [{"from": ["ev", "arg0"], "to": ["late", "what"]}]
  })");
  Step();
  Object("Host").GetComponent<GraphHost>()->RaiseCustomEvent("Go", {std::string("late")});
  // The first branch stops at its wait and the second runs within the raise, hence "early" in
  // frame 1. The wait of 0.1 s is 6 frames, hence "late" in frame 7.
  Step(10);
  // The waiting branch still reads the event's argument of its own flow.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"early@1", "late@7"}));
}

}  // namespace

namespace {

TEST_F(GraphRoutineTest, ReplacingTheGraphStopsItsWaitingFlowsAndOldListeners) {
  // Two ways lead into show: the event after its wait, and a change of Level. One check that Panel
  // is still inactive therefore covers both the stopped flow and the removed listener.
  const char* waitThenShow = R"({
    "nodes": [
      {"id": "ev", "type": "CustomEvent", "settings": {"name": "Go"}},
      {"id": "wait", "type": "WaitSeconds", "defaults": {"seconds": 0.1}},
      {"id": "show", "type": "SetObjectActive", "defaults": {"target": "Panel"}},
      {"id": "changed", "type": "VariableChangedEvent", "settings": {"name": "Level"}}
    ],
    "control": [{"from": ["ev", "trigger"], "to": ["wait", "enter"]}, {"from": ["wait", "exit"], "to": ["show", "enter"]},
                {"from": ["changed", "trigger"], "to": ["show", "enter"]}]
  })";
  LoadHost(waitThenShow, R"({"Level": 0})");
  WriteGraph("empty.json", R"({"nodes": []})");
  Step();
  GraphHost& host = *Object("Host").GetComponent<GraphHost>();
  host.RaiseCustomEvent("Go");
  // Swaps the graph while the flow is still waiting; the steps after it run well past the end of
  // that wait.
  host.Graph("graphs/empty.json");
  Step(30);
  // A real change, from 0 to 1, which the old graph's listener would have answered by showing
  // Panel.
  Variables().Set("Level", 1);
  EXPECT_FALSE(Object("Panel").ActiveSelf());
}

}  // namespace
