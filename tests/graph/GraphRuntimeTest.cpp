/*
 * Runs small JSON graphs inside a live scene and checks what they leave behind: active flags,
 * scene variables, label texts, the calls logged by a probe component and the error lines. A test
 * writes its graph first, then gives the path to a GraphHost, either through a loaded scene or in
 * code, and starts a flow by custom event, first frame, button click or variable change. Control
 * connections pick the node entered next, while value connections or a node's defaults supply its
 * inputs. A flow started by RaiseCustomEvent has done its work when the call returns, so results
 * are checked without stepping another frame.
 */
#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/graph/Flow.h"
#include "engine/graph/GraphHost.h"
#include "engine/graph/NodeRegistry.h"
#include "engine/graph/Operations.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiText.h"
#include "graph/GraphFixture.h"

namespace {

using engine::GameObject;
using engine::GraphHost;
using engine::GraphValue;
using engine::LogCapture;
using engine::LogLevel;

/// Records the calls the graphs make through registered operations.
class GraphProbeScore : public engine::Component {
 public:
  // Changed by Add, which accumulates, and by the SetTotal operation, which overwrites.
  int total = 0;
  // Filled by Add alone, in call order and with repeats kept, so a test can check the order of
  // steps and not just their sum.
  std::vector<std::string> calls;

  void Add(int points) {
    total += points;
    calls.push_back("Add " + std::to_string(points));
  }
  // The int cast drops the fraction instead of rounding: 12.5 gives "12".
  std::string Summary(bool won, float time) const { return std::string(won ? "won" : "lost") + " in " + std::to_string(int(time)); }
  // Shares its name with the getter, so the registration below goes through a lambda and gives the
  // operation a name of its own.
  void Total(int value) { total = value; }
  int Total() const { return total; }
  // Returns the object itself, so a graph can feed the result into another node's object target.
  GameObject& Owner() { return gameObject(); }
  // Static and therefore independent of any instance; the graph that calls it gives the node no
  // target.
  static int Twice(int value) { return value * 2; }
};

HERD_REGISTER_COMPONENT(GraphProbeScore);
// The names in braces become the keys of the input ports: graphs connect or default "points" on
// nodes that call Add.
HERD_REGISTER_OPERATION(GraphProbeScore, Add, {"points"});
HERD_REGISTER_OPERATION(GraphProbeScore, Summary, {"won", "time"});
// Registered without parameter names, so graphs address the parameter by position, as "arg0".
HERD_REGISTER_OPERATION(GraphProbeScore, Twice);
HERD_REGISTER_OPERATION(GraphProbeScore, Owner);
// The call with an int argument selects the setter overload. The lambda's first parameter is the
// target component, so the value that follows it is "arg0" in graphs.
HERD_REGISTER_OPERATION_AS(GraphProbeScore, SetTotal, [](GraphProbeScore& s, int value) { s.Total(value); });

// Screens: a panel per result, shown by the custom event "GameEnd" with one bool.
const char* kResultGraph = R"({
  "nodes": [
    {"id": "end", "type": "CustomEvent", "settings": {"name": "GameEnd", "arguments": 1}},
    {"id": "won", "type": "Branch"},
    {"id": "showWin", "type": "SetObjectActive", "defaults": {"target": "Win"}},
    {"id": "showLose", "type": "SetObjectActive", "defaults": {"target": "Lose"}}
  ],
  "control": [
    {"from": ["end", "trigger"], "to": ["won", "enter"]},
    {"from": ["won", "true"], "to": ["showWin", "enter"]},
    {"from": ["won", "false"], "to": ["showLose", "enter"]}
  ],
  "values": [{"from": ["end", "arg0"], "to": ["won", "condition"]}]
})";

// The graph's targets "Win" and "Lose" are keys of the host's "objects" map, which translates them
// to scene paths. Both panels start inactive, so an active one shows which branch ran.
const char* kResultScene = R"({
  "objects": [
    {"name": "UiMap", "components": [{"type": "GraphHost", "fields": {
      "graph": "graphs/result.json", "objects": {"Win": "Canvas/Win", "Lose": "Canvas/Lose"}}}]},
    {"name": "Canvas", "children": [{"name": "Win", "active": false}, {"name": "Lose", "active": false}]}
  ]
})";

class GraphRuntimeTest : public herd::test::GraphTest {};

// The event's only argument travels from "arg0" to the branch condition. With true the flow leaves
// by "true" and activates Win; with false it leaves by "false" and activates Lose. Checking both
// panels also catches a flow that would take both exits.
TEST_F(GraphRuntimeTest, CustomEventArgumentDrivesTheBranch) {
  struct Case {
    bool won;
    bool winShown, loseShown;
  };
  // Each pass loads the scene again, which puts both panels back to inactive. Otherwise Win would
  // still be showing from the first pass when the second expects it hidden.
  for (const Case c : {Case{true, true, false}, Case{false, false, true}}) {
    SCOPED_TRACE(c.won);
    WriteGraph("result.json", kResultGraph);
    LoadScene(kResultScene);
    Step();
    GraphHost::RaiseCustomEvent(Object("UiMap"), "GameEnd", {c.won});
    EXPECT_EQ(Object("Canvas/Win").ActiveSelf(), c.winShown);
    EXPECT_EQ(Object("Canvas/Lose").ActiveSelf(), c.loseShown);
  }
}

// Three reasons for an event to start nothing are tried one after another: a name no node listens
// for, an inactive object and a disabled host component. Win stays inactive throughout, so the
// same check serves after each.
TEST_F(GraphRuntimeTest, OtherEventNamesAndInactiveHostsStartNothing) {
  WriteGraph("result.json", kResultGraph);
  LoadScene(kResultScene);
  Step();
  GraphHost::RaiseCustomEvent(Object("UiMap"), "GameStart", {true});
  EXPECT_FALSE(Object("Canvas/Win").ActiveSelf());
  Object("UiMap").SetActive(false);
  GraphHost::RaiseCustomEvent(Object("UiMap"), "GameEnd", {true});
  EXPECT_FALSE(Object("Canvas/Win").ActiveSelf());
  // The object is made active again so that the disabled component is the one remaining reason for
  // the last event to be ignored.
  Object("UiMap").SetActive(true);
  Object("UiMap").GetComponent<GraphHost>()->Enabled(false);
  GraphHost::RaiseCustomEvent(Object("UiMap"), "GameEnd", {true});
  EXPECT_FALSE(Object("Canvas/Win").ActiveSelf());
}

// The overload that takes an object addresses all GraphHost components on it. The two hosts run
// different graphs with separate effects, a shown panel and a score, so a missing host can be told
// from its absent effect.
TEST_F(GraphRuntimeTest, CustomEventReachesEveryHostOnTheObject) {
  WriteGraph("result.json", kResultGraph);
  // The event declares an argument but leaves it unconnected, so Add takes its default of 5
  // whatever the event carries.
  WriteGraph("count.json", R"({
    "nodes": [
      {"id": "end", "type": "CustomEvent", "settings": {"name": "GameEnd", "arguments": 1}},
      {"id": "add", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Add"},
       "defaults": {"points": 5}}
    ],
    "control": [{"from": ["end", "trigger"], "to": ["add", "enter"]}]
  })");
  LoadScene(R"({
    "objects": [
      {"name": "UiMap", "components": [
        {"type": "GraphHost", "fields": {"graph": "graphs/result.json", "objects": {"Win": "Win", "Lose": "Lose"}}},
        {"type": "GraphHost", "fields": {"graph": "graphs/count.json"}},
        {"type": "GraphProbeScore"}]},
      {"name": "Win", "active": false}, {"name": "Lose", "active": false}
    ]
  })");
  Step();
  GraphHost::RaiseCustomEvent(Object("UiMap"), "GameEnd", {true});
  EXPECT_TRUE(Object("Win").ActiveSelf());
  EXPECT_EQ(Object("UiMap").GetComponent<GraphProbeScore>()->total, 5);
}

// Checks both that the start flow runs and that it does not repeat. The chain goes from the start
// event through "set" to "add", so the score counts how often the whole chain ran.
TEST_F(GraphRuntimeTest, StartEventRunsOnTheHostsFirstFrameOnly) {
  WriteGraph("start.json", R"({
    "nodes": [
      {"id": "start", "type": "StartEvent"},
      {"id": "set", "type": "SetSceneVariable", "settings": {"name": "GameType"}, "defaults": {"value": true}},
      {"id": "add", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Add"},
       "defaults": {"points": 1}}
    ],
    "control": [{"from": ["start", "trigger"], "to": ["set", "enter"]}, {"from": ["set", "exit"], "to": ["add", "enter"]}]
  })");
  LoadScene(R"({
    "variables": {"GameType": false},
    "objects": [{"name": "Screens", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/start.json"}},
                                                   {"type": "GraphProbeScore"}]}]
  })");
  // Loading the scene must not fire the start event yet; it waits for the host's first frame.
  EXPECT_FALSE(Variables().IsTrue("GameType"));
  // Three frames tell a single start from one per frame: the total has to be 1, where a repeating
  // event would give 3.
  Step(3);
  EXPECT_TRUE(Variables().IsTrue("GameType"));
  EXPECT_EQ(Object("Screens").GetComponent<GraphProbeScore>()->total, 1);
}

// Follows a tap from the input queue through the UI button into a graph on another object, which
// sets a variable, hides a panel and calls an operation.
TEST_F(GraphRuntimeTest, ButtonClickSetsTheVariableAndCallsTheGameOperation) {
  // "hide" deactivates Start, the parent of the clicked button, in the middle of the flow. "score"
  // comes after it, so the test also shows that the flow goes on once its button is hidden. The 10
  // arrives over a value connection from a literal node that has no control ports connected.
  WriteGraph("play.json", R"({
    "nodes": [
      {"id": "click", "type": "ButtonClickEvent", "settings": {"button": "Play"}},
      {"id": "play", "type": "SetSceneVariable", "settings": {"name": "GameType"}, "defaults": {"value": true}},
      {"id": "hide", "type": "SetObjectActive", "defaults": {"target": "Start", "active": false}},
      {"id": "score", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Add"}},
      {"id": "ten", "type": "IntLiteral", "settings": {"value": 10}}
    ],
    "control": [
      {"from": ["click", "trigger"], "to": ["play", "enter"]},
      {"from": ["play", "exit"], "to": ["hide", "enter"]},
      {"from": ["hide", "exit"], "to": ["score", "enter"]}
    ],
    "values": [{"from": ["ten", "value"], "to": ["score", "points"]}]
  })");
  LoadScene(R"({
    "variables": {"GameType": false},
    "objects": [
      {"name": "Manager", "components": [{"type": "GraphProbeScore"}]},
      {"name": "Screens", "components": [{"type": "GraphHost", "fields": {
        "graph": "graphs/play.json", "objects": {"Play": "Canvas/Start/Play", "Start": "Canvas/Start"}}}]},
      {"name": "Canvas", "components": [{"type": "UiCanvas"}], "children": [
        {"name": "Start", "children": [{"name": "Play", "components": [{"type": "UiRect"}, {"type": "UiButton"}]}]}]}
    ]
  })");
  Step();
  // A tap at the screen's centre, where the button sits; it never reaches the 3D scene.
  engine::Input::QueuePointerDown({360, 640});
  // The press is handled in this frame, but a click needs the release too, so the variable must
  // still be false.
  Step();
  EXPECT_TRUE(engine::Input::PointerOverUi());
  EXPECT_FALSE(Variables().IsTrue("GameType"));
  // Released at the point of the press, so the button sees a complete click in the next frame.
  engine::Input::QueuePointerUp({360, 640});
  Step();
  EXPECT_TRUE(Variables().IsTrue("GameType"));
  EXPECT_FALSE(Object("Canvas/Start").ActiveSelf());
  // Unconnected target: the first active GraphProbeScore of the scene.
  EXPECT_EQ(Object("Manager").GetComponent<GraphProbeScore>()->calls, std::vector<std::string>{"Add 10"});
}

// Passes values through a chain of operations. With the arguments true and 21, Summary gives "won
// in 12" for the label, Twice gives 42, SetTotal stores 42 in Second, and Owner returns Second's
// object, which the last node deactivates.
TEST_F(GraphRuntimeTest, OperationsTakeArgumentsAndHandOutResults) {
  // "describe" mixes its sources: "won" comes from the event and "time" from the default 12.5.
  // "hide" has no default target; its object comes from the result of "owner".
  WriteGraph("ops.json", R"({
    "nodes": [
      {"id": "go", "type": "CustomEvent", "settings": {"name": "Go", "arguments": 2}},
      {"id": "describe", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Summary"},
       "defaults": {"time": 12.5}},
      {"id": "show", "type": "SetText", "defaults": {"target": "Label"}},
      {"id": "twice", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Twice"}},
      {"id": "total", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "SetTotal"},
       "defaults": {"target": "Second"}},
      {"id": "owner", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Owner"},
       "defaults": {"target": "Second"}},
      {"id": "hide", "type": "SetObjectActive", "defaults": {"active": false}}
    ],
    "control": [
      {"from": ["go", "trigger"], "to": ["describe", "enter"]},
      {"from": ["describe", "exit"], "to": ["show", "enter"]},
      {"from": ["show", "exit"], "to": ["twice", "enter"]},
      {"from": ["twice", "exit"], "to": ["total", "enter"]},
      {"from": ["total", "exit"], "to": ["owner", "enter"]},
      {"from": ["owner", "exit"], "to": ["hide", "enter"]}
    ],
    "values": [
      {"from": ["go", "arg0"], "to": ["describe", "won"]},
      {"from": ["describe", "result"], "to": ["show", "text"]},
      {"from": ["go", "arg1"], "to": ["twice", "arg0"]},
      {"from": ["twice", "result"], "to": ["total", "arg0"]},
      {"from": ["owner", "result"], "to": ["hide", "target"]}
    ]
  })");
  // First stands before Second and has the same component, so a call that ignored its target would
  // show up as a changed total on First.
  LoadScene(R"({
    "objects": [
      {"name": "First", "components": [{"type": "GraphProbeScore"}]},
      {"name": "Second", "components": [{"type": "GraphProbeScore"}]},
      {"name": "Label", "components": [{"type": "UiRect"}, {"type": "UiText"}]},
      {"name": "Host", "components": [{"type": "GraphHost", "fields": {
        "graph": "graphs/ops.json", "objects": {"Label": "Label", "Second": "Second"}}}]}
    ]
  })");
  Step();
  LogCapture log;
  GraphHost::RaiseCustomEvent(Object("Host"), "Go", {true, 21});
  // The streamed message is evaluated only when the expectation fails, that is when the list has
  // an entry, so front() is not called on an empty list.
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty()) << log.Texts(LogLevel::Error).front();
  EXPECT_EQ(Object("Label").GetComponent<engine::UiText>()->Text(), "won in 12");
  EXPECT_EQ(Object("First").GetComponent<GraphProbeScore>()->total, 0);
  // 21 from the event's second argument, doubled by Twice and stored through SetTotal.
  EXPECT_EQ(Object("Second").GetComponent<GraphProbeScore>()->total, 42);
  EXPECT_FALSE(Object("Second").ActiveSelf());
}

// No frame is stepped in this test: the host listens once the scene is loaded, and the flow has
// finished by the time Set returns. The int 7 reaches the text port as "7".
TEST_F(GraphRuntimeTest, VariableChangeStartsAFlowWithTheNewValue) {
  WriteGraph("watch.json", R"({
    "nodes": [
      {"id": "changed", "type": "VariableChangedEvent", "settings": {"name": "Level"}},
      {"id": "show", "type": "SetText", "defaults": {"target": "Label"}}
    ],
    "control": [{"from": ["changed", "trigger"], "to": ["show", "enter"]}],
    "values": [{"from": ["changed", "value"], "to": ["show", "text"]}]
  })");
  // The label starts as "-", a text that no value set here would produce, so an unwanted flow
  // would be visible. "Other" exists to show that the event filters by variable name.
  LoadScene(R"({
    "variables": {"Level": 1, "Other": 0},
    "objects": [
      {"name": "Label", "components": [{"type": "UiText", "fields": {"text": "-"}}]},
      {"name": "Host", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/watch.json", "objects": {"Label": "Label"}}}]}
    ]
  })");
  auto& label = *Object("Label").GetComponent<engine::UiText>();
  Variables().Set("Other", 5);
  EXPECT_EQ(label.Text(), "-");
  Variables().Set("Level", 1);  // unchanged: no event
  EXPECT_EQ(label.Text(), "-");
  Variables().Set("Level", 7);
  EXPECT_EQ(label.Text(), "7");
}

// The variable is declared as float by its initial 1.5, and that type decides what later writes
// may do: an int is widened, a string is refused.
TEST_F(GraphRuntimeTest, SetSceneVariableKeepsTheDeclaredType) {
  WriteGraph("set.json", R"({
    "nodes": [
      {"id": "go", "type": "CustomEvent", "settings": {"name": "Go", "arguments": 1}},
      {"id": "set", "type": "SetSceneVariable", "settings": {"name": "Speed"}}
    ],
    "control": [{"from": ["go", "trigger"], "to": ["set", "enter"]}],
    "values": [{"from": ["go", "arg0"], "to": ["set", "value"]}]
  })");
  LoadScene(R"({"variables": {"Speed": 1.5},
    "objects": [{"name": "Host", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/set.json"}}]}]})");
  Step();
  LogCapture log;
  // The int 3 is stored as the float 3.0, not as an int.
  GraphHost::RaiseCustomEvent(Object("Host"), "Go", {3});
  EXPECT_EQ(Variables().Get("Speed"), engine::Value(3.0f));
  // The refused write leaves the earlier 3.0 in place and logs an error instead of throwing out of
  // the raise.
  GraphHost::RaiseCustomEvent(Object("Host"), "Go", {std::string("fast")});
  EXPECT_EQ(Variables().Get("Speed"), engine::Value(3.0f));
  // Comparing the whole list also proves that the int write before it logged no error.
  EXPECT_EQ(log.Texts(LogLevel::Error),
            std::vector<std::string>{"graphs/set.json: node 'set' (SetSceneVariable): scene variable 'Speed' holds float, not string"});
}

// Each step of the sequence runs its complete chain before the next step starts. "then0" enters a,
// whose exit leads on to b, giving 1 and 2; "then1" enters b again, giving 2; "then2" enters c,
// giving 3.
TEST_F(GraphRuntimeTest, SequenceRunsItsStepsInOrder) {
  WriteGraph("seq.json", R"({
    "nodes": [
      {"id": "go", "type": "CustomEvent", "settings": {"name": "Go"}},
      {"id": "seq", "type": "Sequence", "settings": {"steps": 3}},
      {"id": "a", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Add"}, "defaults": {"points": 1}},
      {"id": "b", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Add"}, "defaults": {"points": 2}},
      {"id": "c", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Add"}, "defaults": {"points": 3}}
    ],
    "control": [
      {"from": ["go", "trigger"], "to": ["seq", "enter"]},
      {"from": ["seq", "then0"], "to": ["a", "enter"]},
      {"from": ["seq", "then1"], "to": ["b", "enter"]},
      {"from": ["seq", "then2"], "to": ["c", "enter"]},
      {"from": ["a", "exit"], "to": ["b", "enter"]}
    ]
  })");
  LoadScene(R"({"objects": [{"name": "Host", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/seq.json"}},
                                                         {"type": "GraphProbeScore"}]}]})");
  Step();
  GraphHost::RaiseCustomEvent(Object("Host"), "Go");
  EXPECT_EQ(Object("Host").GetComponent<GraphProbeScore>()->calls,
            (std::vector<std::string>{"Add 1", "Add 2", "Add 2", "Add 3"}));
}

// Provokes two failures, an endless loop and a call without a component to receive it, and expects
// one log line for each, with the program running on.
TEST_F(GraphRuntimeTest, FlowErrorsAreOneLineNamingTheGraphAndNodeAndTheFrameGoesOn) {
  // The exit of "loop" leads back to its own entry, so that flow never ends by itself. Its target
  // "self" needs no entry in the host's "objects" map.
  WriteGraph("err.json", R"({
    "nodes": [
      {"id": "go", "type": "CustomEvent", "settings": {"name": "Go"}},
      {"id": "loop", "type": "SetObjectActive", "defaults": {"target": "self"}},
      {"id": "fail", "type": "CustomEvent", "settings": {"name": "Fail"}},
      {"id": "call", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Add"}}
    ],
    "control": [
      {"from": ["go", "trigger"], "to": ["loop", "enter"]},
      {"from": ["loop", "exit"], "to": ["loop", "enter"]},
      {"from": ["fail", "trigger"], "to": ["call", "enter"]}
    ]
  })");
  // The scene holds no GraphProbeScore, which is what makes the "call" node fail.
  LoadScene(R"({"objects": [{"name": "Host", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/err.json"}}]}]})");
  Step();
  LogCapture log;
  GraphHost::RaiseCustomEvent(Object("Host"), "Go");
  // Starts after the looping flow was cut off: an error ends the flow it happened in, and the host
  // still answers later events.
  GraphHost::RaiseCustomEvent(Object("Host"), "Fail");
  Step();
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{
                "graphs/err.json: node 'loop' (SetObjectActive): the flow entered 10000 nodes without waiting (a loop?)",
                "graphs/err.json: node 'call' (CallOperation): no active GraphProbeScore to call Add on"}));
}

// Builds the host without a scene file, so the order that a scene's fields take care of has to be
// kept by hand: object references first, then the graph.
TEST_F(GraphRuntimeTest, HostMadeByCodeRunsAGraphWithItsReferences) {
  WriteGraph("result.json", kResultGraph);
  GameObject& win = GameObject::Create("Win");
  GameObject& lose = GameObject::Create("Lose");
  win.SetActive(false);
  lose.SetActive(false);
  GameObject& ui = GameObject::Create("UiMap");
  auto& host = ui.AddComponent<GraphHost>();
  // Assigning the path already resolves the names the graph uses, so it throws while "Win" and
  // "Lose" are unknown. The host stays usable, as the same call succeeds further down.
  EXPECT_THROW(host.Graph("graphs/result.json"), engine::ContentError);  // references not set yet
  host.SetObjectReference("Win", &win);
  host.SetObjectReference("Lose", &lose);
  host.Graph("graphs/result.json");
  // The member overload takes no object, since it is called on the host itself. False leads to the
  // Lose panel.
  host.RaiseCustomEvent("GameEnd", {false});
  EXPECT_TRUE(lose.ActiveSelf());
  EXPECT_FALSE(win.ActiveSelf());
}

TEST_F(GraphRuntimeTest, StoredOutputsReadOutsideTheirFlowGiveTheLastValue) {
  // The value input of "second" is wired to "ev", not to "again", the event that triggers it. The
  // argument of "Nested" is therefore connected to nothing.
  WriteGraph("nest.json", R"({
    "nodes": [
      {"id": "ev", "type": "CustomEvent", "settings": {"name": "Add", "arguments": 1}},
      {"id": "first", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Add"}},
      {"id": "again", "type": "CustomEvent", "settings": {"name": "Nested", "arguments": 1}},
      {"id": "second", "type": "CallOperation", "settings": {"component": "GraphProbeScore", "operation": "Add"}}
    ],
    "control": [{"from": ["ev", "trigger"], "to": ["first", "enter"]}, {"from": ["again", "trigger"], "to": ["second", "enter"]}],
    "values": [{"from": ["ev", "arg0"], "to": ["first", "points"]}, {"from": ["ev", "arg0"], "to": ["second", "points"]}]
  })");
  LoadScene(R"({"objects": [{"name": "Host", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/nest.json"}},
                                                         {"type": "GraphProbeScore"}]}]})");
  Step();
  GraphHost& host = *Object("Host").GetComponent<GraphHost>();
  host.RaiseCustomEvent("Add", {4});
  // "second" reads the event output outside the flow that stored it: the last value stored.
  host.RaiseCustomEvent("Nested", {99});
  // The second entry is 4, the value stored by the first event; 99 would mean that the input had
  // followed the triggering event.
  EXPECT_EQ(Object("Host").GetComponent<GraphProbeScore>()->calls, (std::vector<std::string>{"Add 4", "Add 4"}));
}

}  // namespace
