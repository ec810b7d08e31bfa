/*
 * Checks that the hub nodes raise the static events of EventManager with the right value and then
 * pass control on. Each test runs a small graph for one frame: a start event enters the node
 * "hub", and the exit of "hub" sets the scene variable "Reached". A HubProbe listens on the five
 * events and keeps what it hears, which the test compares with the expected event and value. The
 * events are static and outlive both scene and test, so a probe has to exist before the graph
 * runs, and listeners have to be removed afterwards.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Transform.h"
#include "graph/GraphFixture.h"
#include "graphnodes/EventManagerBoolUnits.h"
#include "graphnodes/EventManagerTransformUnits.h"
#include "toolkit/EventManager.h"

namespace herd::test {
namespace {

using TransformRef = engine::Ref<engine::Transform>;

/// Records what the hub's events carry while it lives.
struct HubProbe {
  // Grows by one name for an event of either kind, in the order heard; the two value lists below
  // grow only for their own kind.
  std::vector<std::string> raised;
  std::vector<bool> bools;
  std::vector<TransformRef> transforms;
  // RemoveListener needs the id that AddListener gave, on the same event. Plain pointers suffice
  // because the events are static members.
  std::vector<std::pair<engine::Event<bool>*, int>> boolIds;
  std::vector<std::pair<engine::Event<TransformRef>*, int>> transformIds;

  HubProbe() {
    using Pelmor::EventManager;
    Listen("GameType", EventManager::GameType);
    Listen("PlayerDeath", EventManager::PlayerDeath);
    Listen("EnemyDeath", EventManager::EnemyDeath);
    Listen("EnemyInfo", EventManager::EnemyInfo);
    Listen("PlayerInfo", EventManager::PlayerInfo);
  }
  ~HubProbe() {
    // The listeners capture this probe, so one left behind would write into a destroyed object at
    // the next raise.
    for (auto [event, id] : boolIds) event->RemoveListener(id);
    for (auto [event, id] : transformIds) event->RemoveListener(id);
  }
  void Listen(const char* name, engine::Event<bool>& event) {
    // Captures the name as a bare pointer, which holds because the constructor passes string
    // literals.
    boolIds.emplace_back(&event, event.AddListener([this, name](bool v) {
      raised.push_back(name);
      bools.push_back(v);
    }));
  }
  void Listen(const char* name, engine::Event<TransformRef>& event) {
    transformIds.emplace_back(&event, event.AddListener([this, name](const TransformRef& t) {
      raised.push_back(name);
      transforms.push_back(t);
    }));
  }
};

class EventHubNodesTest : public GraphTest {
 protected:
  /// Runs a graph that, on the host's first frame, enters `node` and then sets "Reached".
  void RunNode(const std::string& nodeJson, const std::string& extraNodes = "", const std::string& values = "") {
    // Each run writes a graph file of its own: loaded graphs are cached by path.
    const std::string name = "g" + std::to_string(++runs_) + ".json";
    // The links are fixed, so `nodeJson` must use the id "hub". `extraNodes` is spliced in after
    // the last node and must start with a comma, while `values` is the bare content of its array.
    WriteGraph(name, R"({"nodes": [{"id": "start", "type": "StartEvent"}, )" + nodeJson +
                             R"(, {"id": "reached", "type": "SetSceneVariable", "settings": {"name": "Reached"},
                                "defaults": {"value": true}})" +
                             extraNodes + R"(],
        "control": [{"from": ["start", "trigger"], "to": ["hub", "inputTrigger"]},
                    {"from": ["hub", "outputTrigger"], "to": ["reached", "enter"]}],
        "values": [)" + values + "]}");
    // "Reached" starts false at each load, so a pass of a loop cannot inherit the true of the pass
    // before.
    LoadScene(R"({"variables": {"Reached": false}, "objects": [
        {"name": "Screens", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/)" + name + R"("}}]}]})");
    Step();
  }
  int runs_ = 0;
};

// With neither settings nor defaults in the JSON, this pins the node's own ones: type GameType and
// value true.
TEST_F(EventHubNodesTest, ABoolNodeAtItsDefaultsRaisesGameTypeWithTrue) {
  HubProbe probe;
  RunNode(R"({"id": "hub", "type": "EventManagerBoolUnits"})");
  EXPECT_EQ(probe.raised, std::vector<std::string>{"GameType"});
  EXPECT_EQ(probe.bools, std::vector<bool>{true});
  EXPECT_TRUE(Variables().IsTrue("Reached"));
}

TEST_F(EventHubNodesTest, EachTypeRaisesItsOwnEventWithTheGivenValue) {
  struct Case {
    std::string node;
    std::string event;
  };
  // The type may be given by name or by number, such as 0 for GameType here and 2 for PlayerInfo,
  // and may be left out. The bool cases pass false because true is the default and would not show
  // that the given value arrived.
  const Case cases[] = {
      {R"({"id": "hub", "type": "EventManagerBoolUnits", "settings": {"type": "PlayerDeath"}, "defaults": {"myValue": false}})",
       "PlayerDeath"},
      {R"({"id": "hub", "type": "EventManagerBoolUnits", "settings": {"type": 0}, "defaults": {"myValue": false}})",
       "GameType"},
      {R"({"id": "hub", "type": "EventManagerTransformUnits"})", "EnemyDeath"},
      {R"({"id": "hub", "type": "EventManagerTransformUnits", "settings": {"type": "EnemyInfo"}})", "EnemyInfo"},
      {R"({"id": "hub", "type": "EventManagerTransformUnits", "settings": {"type": 2}})", "PlayerInfo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Built anew in each pass and before the run, so `raised` holds just this case's event.
    HubProbe probe;
    RunNode(c.node);
    EXPECT_EQ(probe.raised, std::vector<std::string>{c.event});
    for (bool b : probe.bools) EXPECT_FALSE(b);
    for (const TransformRef& t : probe.transforms) EXPECT_FALSE(t);  // unconnected: no transform
    EXPECT_TRUE(Variables().IsTrue("Reached"));
  }
}

TEST_F(EventHubNodesTest, ATransformNodeRaisesTheConnectedTransform) {
  HubProbe probe;
  // The literal "self" stands for the object that hosts the graph, so the event must carry the
  // transform of "Screens".
  RunNode(R"({"id": "hub", "type": "EventManagerTransformUnits", "settings": {"type": "EnemyInfo"}})",
          R"(, {"id": "me", "type": "ObjectLiteral", "settings": {"name": "self"}})",
          R"({"from": ["me", "value"], "to": ["hub", "myValue"]})");
  ASSERT_EQ(probe.transforms.size(), 1u);
  EXPECT_EQ(probe.transforms[0].Get(), &Object("Screens").transform());
}

TEST_F(EventHubNodesTest, ATypeOutsideTheEnumerationRaisesNothingAndGoesOn) {
  for (const char* node : {R"({"id": "hub", "type": "EventManagerBoolUnits", "settings": {"type": 5}})",
                           R"({"id": "hub", "type": "EventManagerTransformUnits", "settings": {"type": 9}})"}) {
    SCOPED_TRACE(node);
    HubProbe probe;
    RunNode(node);
    EXPECT_TRUE(probe.raised.empty());
    EXPECT_TRUE(Variables().IsTrue("Reached"));
  }
}

TEST_F(EventHubNodesTest, AnErrorInAListenerStopsTheFlowThatRaised) {
  // The probe is not used here, so the listener is removed by hand; left on the static event, it
  // would throw in later tests too.
  const int id = Pelmor::EventManager::GameType.AddListener([](bool) { throw std::runtime_error("listener failed"); });
  engine::LogCapture log;
  RunNode(R"({"id": "hub", "type": "EventManagerBoolUnits"})");
  Pelmor::EventManager::GameType.RemoveListener(id);
  // The exception leaves the raise before the node reaches its exit, so "Reached" keeps its false,
  // and the failure shows up as a logged error.
  EXPECT_FALSE(Variables().IsTrue("Reached"));
  EXPECT_FALSE(log.Texts(engine::LogLevel::Error).empty());
}

TEST_F(EventHubNodesTest, PortsAreCreatedInTheirFixedOrder) {
  RunNode(R"({"id": "hub", "type": "EventManagerTransformUnits"})");
  auto* host = Object("Screens").GetComponent<engine::GraphHost>();
  auto* node = dynamic_cast<EventManagerTransformUnits*>(host->Instance()->FindNode("hub"));
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->ControlInputs().size(), 1u);
  EXPECT_EQ(node->ControlInputs()[0]->Key(), "inputTrigger");
  ASSERT_EQ(node->ValueInputs().size(), 1u);
  EXPECT_EQ(node->ValueInputs()[0]->Key(), "myValue");
  ASSERT_EQ(node->ControlOutputs().size(), 1u);
  EXPECT_EQ(node->ControlOutputs()[0]->Key(), "outputTrigger");
  // The single succession must join the very port objects that the node's members point to, hence
  // the pointer comparison.
  ASSERT_EQ(node->Successions().size(), 1u);
  EXPECT_EQ(node->Successions()[0].first, node->inputTrigger);
  EXPECT_EQ(node->Successions()[0].second, node->outputTrigger);
}

}  // namespace
}  // namespace herd::test
