/*
 * Loads small JSON graphs through a scene's GraphHost and pins the error text a content author
 * would see. Three tables cover faults in the graph itself, references the host cannot satisfy,
 * and links that clash with the types of scene variables. Each row restarts the application,
 * writes its graph to the same file, loads a scene and compares the message, where an empty string
 * means the load succeeded. Two single tests cover a bad reference path and a missing graph file.
 * The last test skips scenes and builds a graph instance directly to look at its ports.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/graph/GraphAsset.h"
#include "engine/graph/GraphHost.h"
#include "graph/GraphFixture.h"

namespace {

using engine::GameObject;
using engine::GraphHost;

class GraphLoadTest : public herd::test::GraphTest {
 protected:
  /// A scene whose only host runs graphs/g.json with the references Panel and Play.
  std::string HostScene() const {
    // Screens comes first and has the GraphHost as its first component, which gives the place
    // objects[0].components[0] in the messages. Its references point at objects listed later in
    // the file. Panel has no components of its own and Play has a UiButton, so one reference suits
    // a button event and the other does not.
    return R"({"objects": [
      {"name": "Screens", "components": [{"type": "GraphHost", "fields": {
        "graph": "graphs/g.json", "objects": {"Panel": "Canvas/Panel", "Play": "Canvas/Play"}}}]},
      {"name": "Canvas", "components": [{"type": "UiCanvas"}], "children": [
        {"name": "Panel"}, {"name": "Play", "components": [{"type": "UiRect"}, {"type": "UiButton"}]}]}
    ]})";
  }
};

// The start of the message for a fault reported at the host's graph field. It depends on the host
// being the first component of the first object, so moving the host in a scene text changes the
// expected messages.
constexpr const char* kScenePlace = "scenes/test.json: $.objects[0].components[0].fields.graph: ";

// The graphs here are refused whatever scene hosts them, since the fault lies in the graph file
// alone. These messages carry "cannot load graph: " after the scene place, unlike those of the
// next two tests, where the graph reads well but does not fit its host or scene.
TEST_F(GraphLoadTest, BadGraphsAreRefusedWithOneLineNamingFileNodeAndPort) {
  struct Case {
    const char* what;
    const char* graph;
    std::string error;  // after "<scene place>cannot load graph: "
  };
  // Indexes in the expected paths count from zero in file order, and a clash is reported at the
  // later entry. With two links into 'condition', values[0] takes the input and values[1] is named
  // as the second; a repeated node id is likewise reported at nodes[1]. A value input takes one
  // link and a control output leads to one place, so both double links are refused. Rows differ in
  // how deep the path goes: a bad port is placed at the "from" or "to" end, while a type clash
  // between two good ports is placed at the whole link.
  const Case cases[] = {
      {"unknown node type",
       R"({"nodes": [{"id": "start", "type": "StartEvent"}, {"id": "mystery", "type": "NoSuchNode"}]})",
       "graphs/g.json: $.nodes[1].type: node 'mystery' (NoSuchNode): unknown node type"},
      {"default for a port that does not exist",
       R"({"nodes": [{"id": "show", "type": "SetObjectActive", "defaults": {"visible": true}}]})",
       "graphs/g.json: $.nodes[0].defaults.visible: node 'show' (SetObjectActive): no value input 'visible'"},
      {"default of the wrong type",
       R"({"nodes": [{"id": "show", "type": "SetObjectActive", "defaults": {"active": "yes"}}]})",
       "graphs/g.json: $.nodes[0].defaults.active: node 'show' (SetObjectActive): port 'active' (bool): expected a "
       "boolean, got \"yes\""},
      {"vector default with too few numbers",
       R"({"nodes": [{"id": "v", "type": "Vector3Literal", "settings": {"value": [1, 2]}}]})",
       "graphs/g.json: $.nodes[0].settings.value: node 'v' (Vector3Literal): expected an array of 3 numbers, got [1,2]"},
      {"object default that is not a name",
       R"({"nodes": [{"id": "show", "type": "SetObjectActive", "defaults": {"target": 3}}]})",
       "graphs/g.json: $.nodes[0].defaults.target: node 'show' (SetObjectActive): port 'target' (GameObject) expects "
       "an object reference name or null, got 3"},
      {"control connection to a port that does not exist",
       R"({"nodes": [{"id": "start", "type": "StartEvent"}, {"id": "show", "type": "SetObjectActive"}],
           "control": [{"from": ["start", "trigger"], "to": ["show", "go"]}]})",
       "graphs/g.json: $.control[0].to: node 'show' (SetObjectActive): no control input 'go'"},
      {"connection from a node that does not exist",
       R"({"nodes": [{"id": "show", "type": "SetObjectActive"}],
           "control": [{"from": ["strat", "trigger"], "to": ["show", "enter"]}]})",
       "graphs/g.json: $.control[0].from: no node 'strat'"},
      {"value connection between types that do not meet",
       R"({"nodes": [{"id": "text", "type": "StringLiteral"}, {"id": "branch", "type": "Branch"}],
           "values": [{"from": ["text", "value"], "to": ["branch", "condition"]}]})",
       "graphs/g.json: $.values[0]: cannot connect node 'text' (StringLiteral) output 'value' (string) to node "
       "'branch' (Branch) input 'condition' (bool)"},
      {"unknown setting",
       R"({"nodes": [{"id": "ev", "type": "CustomEvent", "settings": {"name": "GameEnd", "args": 1}}]})",
       "graphs/g.json: $.nodes[0].settings.args: node 'ev' (CustomEvent): unknown field 'args' of CustomEvent"},
      {"settings a node cannot work with",
       R"({"nodes": [{"id": "call", "type": "CallOperation", "settings": {"component": "GraphHost", "operation": "Run"}}]})",
       "graphs/g.json: $.nodes[0]: node 'call' (CallOperation): no operation 'Run' registered for component "
       "'GraphHost' (it has none)"},
      {"two connections into one value input",
       R"({"nodes": [{"id": "a", "type": "BoolLiteral"}, {"id": "b", "type": "BoolLiteral"}, {"id": "br", "type": "Branch"}],
           "values": [{"from": ["a", "value"], "to": ["br", "condition"]}, {"from": ["b", "value"], "to": ["br", "condition"]}]})",
       "graphs/g.json: $.values[1]: node 'br' (Branch) value input 'condition' is connected twice"},
      {"duplicate node id",
       R"({"nodes": [{"id": "a", "type": "BoolLiteral"}, {"id": "a", "type": "IntLiteral"}]})",
       "graphs/g.json: $.nodes[1].id: node id 'a' is used twice"},
      {"unknown key",
       R"({"nodes": [], "wires": []})",
       "graphs/g.json: $.wires: unknown graph key 'wires' (expected nodes, control, values)"},
      {"not a graph object", "[]", "graphs/g.json: $: expected a graph object with \"nodes\", got []"},
      {"nodes that are not a list", R"({"nodes": {}})", "graphs/g.json: $.nodes: expected an array of nodes, got {}"},
      {"a node that is not an object", R"({"nodes": [1]})",
       "graphs/g.json: $.nodes[0]: expected a node object {\"id\", \"type\", ...}, got 1"},
      {"unknown node key", R"({"nodes": [{"id": "a", "type": "BoolLiteral", "name": "A"}]})",
       "graphs/g.json: $.nodes[0].name: unknown node key 'name' (expected id, type, settings, defaults)"},
      {"node without an id", R"({"nodes": [{"type": "BoolLiteral"}]})",
       "graphs/g.json: $.nodes[0].id: a node needs an \"id\""},
      {"empty node id", R"({"nodes": [{"id": "", "type": "BoolLiteral"}]})",
       "graphs/g.json: $.nodes[0].id: expected a non-empty string, got \"\""},
      {"node without a type", R"({"nodes": [{"id": "a"}]})", "graphs/g.json: $.nodes[0].type: node 'a' needs a \"type\""},
      {"node type that is not a name", R"({"nodes": [{"id": "a", "type": 3}]})",
       "graphs/g.json: $.nodes[0].type: expected a node class name, got 3"},
      {"defaults that are not an object", R"({"nodes": [{"id": "show", "type": "SetObjectActive", "defaults": []}]})",
       "graphs/g.json: $.nodes[0].defaults: expected an object of port defaults, got []"},
      {"connections that are not a list", R"({"nodes": [], "control": {}})",
       "graphs/g.json: $.control: expected an array of connections, got {}"},
      {"a connection that is not an object", R"({"nodes": [], "values": [1]})",
       "graphs/g.json: $.values[0]: expected a connection {\"from\": [node, port], \"to\": [node, port]}, got 1"},
      {"unknown connection key",
       R"({"nodes": [{"id": "start", "type": "StartEvent"}, {"id": "show", "type": "SetObjectActive"}],
           "control": [{"from": ["start", "trigger"], "to": ["show", "enter"], "via": 1}]})",
       "graphs/g.json: $.control[0].via: unknown connection key 'via' (expected from, to)"},
      {"connection without an end",
       R"({"nodes": [{"id": "start", "type": "StartEvent"}], "control": [{"from": ["start", "trigger"]}]})",
       "graphs/g.json: $.control[0]: a connection needs \"from\" and \"to\""},
      {"connection end that is not a node and a port",
       R"({"nodes": [{"id": "start", "type": "StartEvent"}], "control": [{"from": ["start"], "to": ["start", "x"]}]})",
       "graphs/g.json: $.control[0].from: expected [\"<node id>\", \"<port key>\"], got [\"start\"]"},
      {"control connection from a port that does not exist",
       R"({"nodes": [{"id": "start", "type": "StartEvent"}, {"id": "show", "type": "SetObjectActive"}],
           "control": [{"from": ["start", "go"], "to": ["show", "enter"]}]})",
       "graphs/g.json: $.control[0].from: node 'start' (StartEvent): no control output 'go'"},
      {"two connections out of one control output",
       R"({"nodes": [{"id": "start", "type": "StartEvent"}, {"id": "a", "type": "SetObjectActive"},
                     {"id": "b", "type": "SetObjectActive"}],
           "control": [{"from": ["start", "trigger"], "to": ["a", "enter"]}, {"from": ["start", "trigger"], "to": ["b", "enter"]}]})",
       "graphs/g.json: $.control[1]: node 'start' (StartEvent) control output 'trigger' is connected twice"},
      {"value connection from a port that does not exist",
       R"({"nodes": [{"id": "a", "type": "BoolLiteral"}, {"id": "br", "type": "Branch"}],
           "values": [{"from": ["a", "out"], "to": ["br", "condition"]}]})",
       "graphs/g.json: $.values[0].from: node 'a' (BoolLiteral): no value output 'out'"},
      {"value connection to a port that does not exist",
       R"({"nodes": [{"id": "a", "type": "BoolLiteral"}, {"id": "br", "type": "Branch"}],
           "values": [{"from": ["a", "value"], "to": ["br", "test"]}]})",
       "graphs/g.json: $.values[0].to: node 'br' (Branch): no value input 'test'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the running application before the next one starts, so a row begins with the untitled
    // scene and with no objects from the row before.
    app.reset();
    StartApp();
    WriteGraph("g.json", c.graph);
    // LoadError gives an empty string when the scene loads, so a graph wrongly accepted fails here
    // too. The comparison covers the whole text, which means any change of wording has to be made
    // in the table as well.
    EXPECT_EQ(LoadError(HostScene()), std::string(kScenePlace) + "cannot load graph: " + c.error);
    // The load stopped cleanly: the earlier scene stays, nothing of the file was built.
    EXPECT_EQ(app->ActiveScene().Name(), "Untitled");
    EXPECT_EQ(GameObject::Find("Screens"), nullptr);
  }
}

// Each graph here is well formed by itself; the faults show only when its nodes look up names
// among the references of the host. The messages therefore have no "cannot load graph: " part.
TEST_F(GraphLoadTest, ObjectReferencesTheGraphNamesAreCheckedAgainstTheHost) {
  struct Case {
    const char* what;
    const char* graph;
    // The whole message including the scene place, or empty when the load must succeed. The prefix
    // cannot be added in the loop, because the last row expects no error at all.
    std::string error;
  };
  // A missing name is answered with the list of names the host does have. The button row uses a
  // name that is found, but the object behind it has no UiButton. The last row shows that 'self'
  // is accepted by an ObjectLiteral although the host's "objects" field does not list it.
  const Case cases[] = {
      {"a default naming a reference the host lacks",
       R"({"nodes": [{"id": "show", "type": "SetObjectActive", "defaults": {"target": "Pannel"}}]})",
       std::string(kScenePlace) +
           "graphs/g.json: $.nodes[0].defaults.target: node 'show' (SetObjectActive): no object reference 'Pannel' on "
           "this GraphHost (it has Panel, Play)"},
      {"a button event on an object without a button",
       R"({"nodes": [{"id": "click", "type": "ButtonClickEvent", "settings": {"button": "Panel"}}]})",
       std::string(kScenePlace) +
           "graphs/g.json: $.nodes[0]: node 'click' (ButtonClickEvent): object reference 'Panel' ('Panel') is not an "
           "object with a UiButton"},
      {"an object literal naming a reference the host lacks",
       R"({"nodes": [{"id": "o", "type": "ObjectLiteral", "settings": {"name": "Start"}}]})",
       std::string(kScenePlace) +
           "graphs/g.json: $.nodes[0]: node 'o' (ObjectLiteral): no object reference 'Start' on this GraphHost (it has "
           "Panel, Play)"},
      {"references that are fine", R"({"nodes": [
         {"id": "click", "type": "ButtonClickEvent", "settings": {"button": "Play"}},
         {"id": "me", "type": "ObjectLiteral", "settings": {"name": "self"}},
         {"id": "show", "type": "SetObjectActive", "defaults": {"target": "Panel"}}]})",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh application for each row keeps a scene loaded by one row out of the next.
    app.reset();
    StartApp();
    WriteGraph("g.json", c.graph);
    EXPECT_EQ(LoadError(HostScene()), c.error);
  }
}

// A scene variable's getter and setter carry any value in the graph file; the scene that hosts
// the graph gives the variable its type, and a link or default of another type is refused there.
TEST_F(GraphLoadTest, LinksToAndFromSceneVariablesMustFitTheTypeTheSceneGivesThem) {
  // As in the table above, error is the full message, or empty for a graph that must load.
  struct Case {
    const char* what;
    const char* graph;
    std::string error;
  };
  // The common start of the refusals in this table: the host's place in the scene, then the graph
  // file. Rows add only the path inside the graph and the reason.
  const std::string graph = std::string(kScenePlace) + "graphs/g.json: ";
  // Ready is declared as false and Score as 0.5 in the scene below, so they count as a bool and a
  // float. A bool into the float input 'seconds' is refused, and so is a string into Score,
  // whether it comes by a link or as a default. An int does fit a float: the last row links an
  // IntLiteral to Score and also gives it the default 2. Other is not declared by the scene, so it
  // has no type to clash with and takes the string "x".
  const Case cases[] = {
      {"a bool variable into a float input",
       R"({"nodes": [{"id": "get", "type": "GetSceneVariable", "settings": {"name": "Ready"}},
                     {"id": "wait", "type": "WaitSeconds"}],
           "values": [{"from": ["get", "value"], "to": ["wait", "seconds"]}]})",
       graph + "$.values[0]: cannot connect node 'get' (GetSceneVariable) output 'value' (scene variable 'Ready', a "
               "bool in this scene) to node 'wait' (WaitSeconds) input 'seconds' (float)"},
      {"a string into a float variable",
       R"({"nodes": [{"id": "text", "type": "StringLiteral"},
                     {"id": "set", "type": "SetSceneVariable", "settings": {"name": "Score"}}],
           "values": [{"from": ["text", "value"], "to": ["set", "value"]}]})",
       graph + "$.values[0]: cannot connect node 'text' (StringLiteral) output 'value' (string) to node 'set' "
               "(SetSceneVariable) input 'value' (scene variable 'Score', a float in this scene)"},
      {"a string default for a float variable",
       R"({"nodes": [{"id": "set", "type": "SetSceneVariable", "settings": {"name": "Score"},
                      "defaults": {"value": "high"}}]})",
       graph + "$.nodes[0].defaults.value: node 'set' (SetSceneVariable): scene variable 'Score', a float in this "
               "scene, expected a default of that type, got a string"},
      {"what fits: a bool into a condition, an int into a float, an undeclared variable",
       R"({"nodes": [{"id": "get", "type": "GetSceneVariable", "settings": {"name": "Ready"}},
                     {"id": "branch", "type": "Branch"},
                     {"id": "n", "type": "IntLiteral"},
                     {"id": "set", "type": "SetSceneVariable", "settings": {"name": "Score"}},
                     {"id": "free", "type": "SetSceneVariable", "settings": {"name": "Other"}, "defaults": {"value": "x"}},
                     {"id": "two", "type": "SetSceneVariable", "settings": {"name": "Score"}, "defaults": {"value": 2}}],
           "values": [{"from": ["get", "value"], "to": ["branch", "condition"]}, {"from": ["n", "value"], "to": ["set", "value"]}]})",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.reset();
    StartApp();
    WriteGraph("g.json", c.graph);
    // This scene is used in place of HostScene because the variables must be declared in it. The
    // host is still the first component of the first object, so kScenePlace stays right, and it
    // needs no object references since no graph in the table uses one.
    EXPECT_EQ(LoadError(R"({"variables": {"Ready": false, "Score": 0.5}, "objects": [
      {"name": "Screens", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/g.json"}}]}]})"),
              c.error);
  }
}

TEST_F(GraphLoadTest, AReferencePathThatIsNotInTheFileIsRefused) {
  // An empty but valid graph, so that the reference path is the only fault left in the load.
  WriteGraph("g.json", R"({"nodes": []})");
  // The message points at the entry objects.Panel and not at the graph field, which is why
  // kScenePlace is not used here.
  EXPECT_EQ(LoadError(R"({"objects": [{"name": "Screens", "components": [{"type": "GraphHost", "fields": {
              "graph": "graphs/g.json", "objects": {"Panel": "Canvas/Pannel"}}}]}]})"),
            "scenes/test.json: $.objects[0].components[0].fields.objects.Panel: no object at path 'Canvas/Pannel' in "
            "this file");
}

TEST_F(GraphLoadTest, AMissingGraphFileIsRefused) {
  // No test step writes graphs/none.json, so the load has to fail on opening it.
  const std::string error = LoadError(
      R"({"objects": [{"name": "Screens", "components": [{"type": "GraphHost", "fields": {"graph": "graphs/none.json"}}]}]})");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // error begins with this text. Whatever follows "cannot open file" is left unchecked, and the
  // full error is printed on failure.
  EXPECT_EQ(error.rfind(std::string(kScenePlace) + "cannot load graph: graphs/none.json: $: cannot open file", 0), 0u)
      << error;
}

TEST_F(GraphLoadTest, NodesCreateTheirPortsInOrderWithSuccessions) {
  // The graph is parsed from text in memory, with no file or scene involved. Three steps should
  // give the control outputs then0, then1 and then2.
  auto asset = engine::GraphAsset::Parse(
      nlohmann::json::parse(R"({"nodes": [{"id": "seq", "type": "Sequence", "settings": {"steps": 3}}]})"), "inline");
  // The instance needs a GraphHost to belong to, so one is made by hand; it is given no graph of
  // its own.
  GameObject& go = GameObject::Create("Host");
  auto& host = go.AddComponent<GraphHost>();
  engine::GraphInstance instance(asset, host);
  engine::GraphNode& seq = *instance.FindNode("seq");
  std::vector<std::string> outputs;
  // Collects the keys in the order the node holds its ports, so the comparison checks the order as
  // well as the names.
  for (auto& p : seq.ControlOutputs()) outputs.push_back(p->Key());
  EXPECT_EQ(outputs, (std::vector<std::string>{"then0", "then1", "then2"}));
  // An ASSERT is needed here because the next lines read index 2, which would be out of range in a
  // shorter list.
  ASSERT_EQ(seq.Successions().size(), 3u);
  // A succession pairs a control input with an output it can lead to: first is the input, second
  // the output. The last of the three steps therefore pairs 'enter' with 'then2'.
  EXPECT_EQ(seq.Successions()[2].second->Key(), "then2");
  EXPECT_EQ(seq.Successions()[2].first->Key(), "enter");
}

}  // namespace
