/*
 * Reads graph files into a shared description and builds live nodes from it for each host. Parse
 * creates a throwaway probe of every node without a host, so that ids, defaults, ports and
 * connections are checked against the ports the node really defines; the asset keeps node
 * descriptions and links by index. GraphInstance then builds the nodes anew, applies the defaults
 * and wires them without repeating those checks. Ports are added by each node's Define, and
 * GraphBuild does the private wiring in both passes.
 */
#include "engine/graph/GraphAsset.h"

#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>

#include "engine/AssetCache.h"
#include "engine/Content.h"
#include "engine/graph/GraphHost.h"
#include "engine/graph/NodeRegistry.h"

namespace engine {

/// Builds node objects from a graph's description, for the load-time check (no host) or for a
/// host. Has the nodes' and ports' private wiring to itself.
struct GraphBuild {
  std::string file;
  GraphAsset* checking = nullptr;  // set while a file is being checked: needs are recorded here
  std::string where;               // the node being defined, for recorded needs

  // Runs before settings and ports are read, because Label(), used in their error messages, is
  // made from these names. A probe gets a null graph, which makes Host() throw and Trigger do
  // nothing.
  static void Name(GraphNode& node, const std::string& id, const std::string& type, GraphInstance* graph) {
    node.id_ = id;
    node.typeName_ = type;
    node.graph_ = graph;
  }
  void Attach(GraphNode& node) { node.build_ = this; }
  static void Define(GraphNode& node) { node.Define(); }
  static void Detach(GraphNode& node) { node.build_ = nullptr; }
  // A control link is stored on the output and a value link on the input. So a control output has
  // one target and a value input one source, while several outputs may lead to one control input
  // and one value output may feed several inputs.
  static void Connect(ControlOutput& from, ControlInput& to) { from.target_ = &to; }
  static void Connect(ValueOutput& from, ValueInput& to) { to.source_ = &from; }

  void Need(const GraphNode& node, const std::string& name, std::function<bool(GameObject&)> check,
            std::string expected) {
    // Only the check of a file records needs; building for a host leaves `checking` null and
    // returns here.
    if (!checking || name == GraphHost::SelfReference) return;
    checking->needs_.push_back({name, where + ": " + node.Label(), std::move(check), std::move(expected)});
  }
};

namespace {

/// Re-throws a content error raised inside a node's part of the file with the node named
/// after the JSON path: "<file>: <path>: node 'x' (T): <what>".
[[noreturn]] void RethrowWithNode(const ContentError& e, const std::string& file, const std::string& label,
                                  const std::string& portPrefix = {}) {
  // With file "f", the message "f: p: bad" becomes "f: p: node 'x' (T): bad". The search starts
  // behind the file prefix, so it finds the end of the path and not the end of the file name.
  std::string message = e.what();
  const std::string head = file + ": ";
  if (message.rfind(head, 0) == 0) {
    size_t pathEnd = message.find(": ", head.size());
    if (pathEnd != std::string::npos) {
      throw ContentError(message.substr(0, pathEnd) + ": " + label + ": " + portPrefix + message.substr(pathEnd + 2));
    }
  }
  // A message without the file and path in front gets the file and the label instead.
  throw ContentError(head + label + ": " + portPrefix + message);
}

std::string PortLabel(const GraphNode& node, const char* kind, const std::string& key) {
  return node.Label() + " " + kind + " '" + key + "'";
}

/// Creates one node: header settings, then its ports.
std::unique_ptr<GraphNode> MakeNode(const GraphAsset::NodeDesc& desc, GraphBuild& build, LoadContext& ctx,
                                    GraphInstance* graph) {
  std::unique_ptr<GraphNode> node = desc.type->create();
  GraphBuild::Name(*node, desc.id, desc.type->name, graph);
  const std::string label = node->Label();
  if (!desc.settings.is_null()) {
    auto guard = ctx.Key("settings");
    LoadContext::FirstOnly worded(ctx);
    try {
      // Settings go in before Define, so that a node can lay out its ports according to them.
      desc.type->readSettings(*node, desc.settings, ctx);
    } catch (const ContentError& e) {
      RethrowWithNode(e, ctx.File(), label);
    }
  }
  // Define may call NeedsObject, which records this location, so it has to be set first.
  build.where = ctx.File() + ": " + ctx.Where();
  build.Attach(*node);
  // Clears the node's pointer to `build` on every way out, exceptions included. The build belongs
  // to the caller and ends before a live node does.
  struct Detach {
    GraphNode& n;
    ~Detach() { GraphBuild::Detach(n); }
  } detach{*node};
  LoadContext::FirstOnly worded(ctx);
  try {
    GraphBuild::Define(*node);
  } catch (const ContentError& e) {
    RethrowWithNode(e, ctx.File(), label);
  } catch (const std::exception& e) {
    // Exceptions other than content errors, such as a refused port definition, are reported here
    // as errors of this file under the node's label.
    ctx.Fail(label + ": " + e.what());
  }
  return node;
}

/// One end of a connection as the file names it: [node id, port key].
struct End {
  std::string node, port;
};
struct Connection {
  End from, to;
};

// One reader serves both ends; the member pointer says which to fill. The value must be exactly
// two strings, as in ["a", "out"], since both are read without a further test.
typename FieldList<Connection>::Reader ReadEnd(End Connection::*member) {
  return [member](Connection& c, const Json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_string() || !j[1].is_string())
      detail::FailType(j, ctx, "[\"<node id>\", \"<port key>\"]");
    c.*member = {j[0].get<std::string>(), j[1].get<std::string>()};
  };
}

FieldList<Connection> ConnectionFields() {
  FieldList<Connection> f;
  f.Form({"a connection {\"from\": [node, port], \"to\": [node, port]}", "connection"});
  auto needsBoth = [](const Connection&) { return std::string("a connection needs \"from\" and \"to\""); };
  f.Custom("from", ReadEnd(&Connection::from)).Required(needsBoth, MissingAt::Record);
  f.Custom("to", ReadEnd(&Connection::to)).Required(needsBoth, MissingAt::Record);
  return f;
}

FieldList<GraphAsset::NodeDesc> NodeFields() {
  using NodeDesc = GraphAsset::NodeDesc;
  FieldList<NodeDesc> f;
  f.Form({"a node object {\"id\", \"type\", ...}", "node"});
  f.Custom("id", [](NodeDesc& d, const Json& j, LoadContext& ctx) {
    if (!j.is_string() || j.get<std::string>().empty()) detail::FailType(j, ctx, "a non-empty string");
    d.id = j.get<std::string>();
  }).Required([](const NodeDesc&) { return std::string("a node needs an \"id\""); });
  f.Custom("type", [](NodeDesc& d, const Json& j, LoadContext& ctx) {
    if (!j.is_string()) detail::FailType(j, ctx, "a node class name");
    d.type = NodeRegistry::Lookup(j.get<std::string>());
    // The message uses d.id, so it names the node only when the id has been read before the type.
    if (!d.type) ctx.Fail("node '" + d.id + "' (" + j.get<std::string>() + "): unknown node type");
  }).Required([](const NodeDesc& d) { return "node '" + d.id + "' needs a \"type\""; });
  // Kept as raw JSON, since only the node's type knows how to read it; MakeNode does so once the
  // node exists.
  f.Custom("settings", [](NodeDesc& d, const Json& j, LoadContext&) { d.settings = j; });
  // Read once the node is built from the rest: its keys are the node's ports.
  f.Custom("defaults", [](NodeDesc&, const Json&, LoadContext&) {});
  return f;
}

}  // namespace

/// What a graph file's reading holds between its records.
struct GraphAsset::Reading {
  GraphAsset& asset;
  GraphBuild build;
  std::vector<std::unique_ptr<GraphNode>> probes;  // the nodes built for the check, by index
  // Maps a node id to its index, which is the same in asset.nodes_ and in probes.
  std::unordered_map<std::string, size_t> ids;
  // Value inputs that already have a source, as target node index and port key.
  std::set<std::pair<size_t, std::string>> fedInputs;

  void KeepNode(NodeDesc&& desc, const Json& json, LoadContext& ctx);
  void Connect(Connection&& c, LoadContext& ctx, bool control);
};

// The asset is const and shared: whatever differs between hosts, such as node objects and resolved
// object references, belongs in GraphInstance.
std::shared_ptr<const GraphAsset> GraphAsset::Load(const std::string& contentPath) {
  return AssetCache::Get<GraphAsset>(contentPath, [&] { return Parse(Content::ReadJson(contentPath), contentPath); });
}

std::shared_ptr<const GraphAsset> GraphAsset::Parse(const Json& json, const std::string& file) {
  // Built once and used for every file, so it must hold nothing about a single file; that state
  // lives in Reading.
  static const FieldList<Reading> fields = [] {
    FieldList<Reading> f;
    f.Form({"a graph object with \"nodes\"", "graph"});
    // Nodes are declared ahead of the connections, which look their ends up among the nodes
    // already read.
    f.Records<NodeDesc>("nodes", NodeFields(), "an array of nodes",
                        [](Reading& r, NodeDesc&& d, const Json& j, LoadContext& ctx) { r.KeepNode(std::move(d), j, ctx); });
    for (const bool control : {true, false})
      f.Records<Connection>(control ? "control" : "values", ConnectionFields(), "an array of connections",
                            [control](Reading& r, Connection&& c, const Json&, LoadContext& ctx) {
                              r.Connect(std::move(c), ctx, control);
                            });
    return f;
  }();
  auto asset = std::make_shared<GraphAsset>();
  asset->file_ = file;
  LoadContext ctx(file);
  ctx.KeepGoing();
  // Passing the asset as `checking` makes the nodes' needs land in it while the probes are built.
  Reading reading{*asset, GraphBuild{file, asset.get(), {}}, {}, {}, {}};
  fields.Read(reading, json, ctx);
  // Has to come before the return, so that a file with kept errors yields no asset.
  ctx.ThrowKept();
  return asset;
}

// Builds a probe from the description, checks each default against the probe's ports, and only
// then stores the node.
void GraphAsset::Reading::KeepNode(NodeDesc&& desc, const Json& json, LoadContext& ctx) {
  if (ids.count(desc.id)) {
    auto guard = ctx.Key("id");
    ctx.Fail("node id '" + desc.id + "' is used twice");
  }
  // The null graph marks a probe: it has ports to check against but no host.
  std::unique_ptr<GraphNode> probe = MakeNode(desc, build, ctx, nullptr);
  const std::string label = probe->Label();
  if (json.contains("defaults")) {
    auto defaultsKey = ctx.Key("defaults");
    const Json& defaults = json["defaults"];
    if (!defaults.is_object()) detail::FailType(defaults, ctx, "an object of port defaults");
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
      auto portKey = ctx.Key(it.key());
      ValueInput* port = probe->FindValueInput(it.key());
      if (!port) ctx.Fail(label + ": no value input '" + it.key() + "'");
      Default value;
      if (port->Type().kind == PortKind::Object) {
        if (it->is_string()) {
          // Only the name is stored, because the asset is shared and each host has its own object
          // under that name. GraphInstance looks it up later.
          value.objectName = it->get<std::string>();
          // Moves the recorded location from the node to this one default, so a missing object is
          // reported where it is named.
          build.where = ctx.File() + ": " + ctx.Where();
          build.Need(*probe, *value.objectName, {}, {});
        } else if (!it->is_null()) {
          ctx.Fail(label + ": port '" + it.key() + "' (" + port->Type().name +
                   ") expects an object reference name or null, got " + it->dump());
        }
      } else if (port->Type().readDefault) {
        LoadContext::FirstOnly worded(ctx);
        try {
          value.literal = port->Type().readDefault(*it, ctx);
        } catch (const ContentError& e) {
          RethrowWithNode(e, ctx.File(), label, "port '" + it.key() + "' (" + port->Type().name + "): ");
        }
      } else {
        ctx.Fail(label + ": port '" + it.key() + "' (" + port->Type().name + ") takes no default from a file");
      }
      desc.defaults.emplace(it.key(), std::move(value));
    }
  }
  // The index is taken before the push, so the third node gets 2. All three containers grow
  // together and only after every check has passed; otherwise later links would point at the wrong
  // node.
  ids.emplace(desc.id, asset.nodes_.size());
  asset.nodes_.push_back(std::move(desc));
  probes.push_back(std::move(probe));
}

void GraphAsset::Reading::Connect(Connection&& c, LoadContext& ctx, bool control) {
  // Finds the index of one end's node. The guard puts "from" or "to" into the error's path, and
  // ctx.Fail must not return, since the iterator is dereferenced right after it.
  auto node = [&](const End& end, const char* key) {
    auto it = ids.find(end.node);
    if (it == ids.end()) {
      auto guard = ctx.Key(key);
      ctx.Fail("no node '" + end.node + "'");
    }
    return it->second;
  };
  const size_t fromNode = node(c.from, "from"), toNode = node(c.to, "to");
  GraphNode& a = *probes[fromNode];
  GraphNode& b = *probes[toNode];
  // Both types stay null for control links, which carry no value.
  const PortType* fromType = nullptr;
  const PortType* toType = nullptr;
  auto noPort = [&](const char* key, const GraphNode& n, const char* kind, const std::string& port) {
    auto guard = ctx.Key(key);
    ctx.Fail(n.Label() + ": no " + kind + " '" + port + "'");
  };
  if (control) {
    ControlOutput* out = a.FindControlOutput(c.from.port);
    ControlInput* in = b.FindControlInput(c.to.port);
    if (!out) noPort("from", a, "control output", c.from.port);
    if (!in) noPort("to", b, "control input", c.to.port);
    // This works because every accepted link is also wired into the probes: a second link from the
    // same output finds a target already set. Two links into the same control input are allowed.
    if (out->Target()) ctx.Fail(PortLabel(a, "control output", c.from.port) + " is connected twice");
    GraphBuild::Connect(*out, *in);
  } else {
    ValueOutput* out = a.FindValueOutput(c.from.port);
    ValueInput* in = b.FindValueInput(c.to.port);
    if (!out) noPort("from", a, "value output", c.from.port);
    if (!in) noPort("to", b, "value input", c.to.port);
    // The insert fails when the pair is already present, which means a second source for the same
    // input.
    if (!fedInputs.insert({toNode, c.to.port}).second)
      ctx.Fail(PortLabel(b, "value input", c.to.port) + " is connected twice");
    // Port types are compared only here; GraphInstance wires the recorded links without asking
    // again.
    if (!CanConnect(out->Type(), in->Type()))
      ctx.Fail("cannot connect " + PortLabel(a, "output", c.from.port) + " (" + out->Type().name + ") to " +
               PortLabel(b, "input", c.to.port) + " (" + in->Type().name + ")");
    GraphBuild::Connect(*out, *in);
    fromType = &out->Type();
    toType = &in->Type();
  }
  (control ? asset.control_ : asset.values_).push_back({fromNode, c.from.port, toNode, c.to.port, fromType, toType});
}

// Builds nodes in the order of the asset's list, because links refer to them by index. Defaults
// come after MakeNode, so a value from the file replaces the one the node gave its port.
GraphInstance::GraphInstance(std::shared_ptr<const GraphAsset> asset, GraphHost& host)
    : asset_(std::move(asset)), host_(&host) {
  GraphBuild build{asset_->File(), nullptr, {}};
  LoadContext ctx(asset_->File());
  auto nodesKey = ctx.Key("nodes");
  const auto& descs = asset_->Nodes();
  for (size_t i = 0; i < descs.size(); ++i) {
    auto index = ctx.Index(i);
    std::unique_ptr<GraphNode> node = MakeNode(descs[i], build, ctx, this);
    for (const auto& [key, value] : descs[i].defaults) {
      // Used without a null test: the key was found on a probe made from the same type and
      // settings. A node's ports must therefore depend on nothing else, least of all on the host.
      ValueInput* port = node->FindValueInput(key);
      if (!value.objectName) {
        port->Default(value.literal);
        continue;
      }
      // The same name can lead to a different object on each host; a name this host lacks stops
      // the build with the path of the default.
      GameObject* target = host.ObjectReference(*value.objectName);
      if (!target) {
        auto defaults = ctx.Key("defaults");
        auto portKey = ctx.Key(key);
        ctx.Fail(node->Label() + ": the GraphHost on '" + host.Name() + "' has no object reference '" +
                 *value.objectName + "'");
      }
      port->Default(GraphValue(target));
    }
    nodes_.push_back(std::move(node));
  }
  // Links wait until all nodes exist, since one may lead to a node later in the list. The ports
  // are dereferenced directly, relying on the checks made with the probes.
  for (const auto& link : asset_->ControlLinks())
    GraphBuild::Connect(*nodes_[link.fromNode]->FindControlOutput(link.fromPort),
                        *nodes_[link.toNode]->FindControlInput(link.toPort));
  for (const auto& link : asset_->ValueLinks())
    GraphBuild::Connect(*nodes_[link.fromNode]->FindValueOutput(link.fromPort),
                        *nodes_[link.toNode]->FindValueInput(link.toPort));
}

GraphInstance::~GraphInstance() = default;

// Searches in file order and returns null for an unknown id; ids are unique because loading
// refuses a repeated one.
GraphNode* GraphInstance::FindNode(std::string_view id) const {
  for (auto& n : nodes_)
    if (n->Id() == id) return n.get();
  return nullptr;
}

// --- GraphNode --------------------------------------------------------------------------------

GraphNode::~GraphNode() { token_->alive = false; }

std::string GraphNode::Label() const { return "node '" + id_ + "' (" + typeName_ + ")"; }

GraphHost& GraphNode::Host() const {
  // Probes have no graph, so a node that calls Host() in its Define fails while its file is being
  // checked.
  if (!graph_) throw NullReferenceError(Label() + " is not running in a graph");
  return graph_->Host();
}

namespace {
template <class P>
P* FindPort(const std::vector<std::unique_ptr<P>>& ports, std::string_view key) {
  for (auto& p : ports)
    if (p->Key() == key) return p.get();
  return nullptr;
}
}  // namespace

ControlInput* GraphNode::FindControlInput(std::string_view key) const { return FindPort(controlInputs_, key); }
ControlOutput* GraphNode::FindControlOutput(std::string_view key) const { return FindPort(controlOutputs_, key); }
ValueInput* GraphNode::FindValueInput(std::string_view key) const { return FindPort(valueInputs_, key); }
ValueOutput* GraphNode::FindValueOutput(std::string_view key) const { return FindPort(valueOutputs_, key); }

namespace {
// Keys are unique per direction: saved connections name a port by node and key alone.
void RequireNewKey(const GraphNode& node, bool input, const std::string& key) {
  // Control and value ports of one direction share their keys: a control input "x" rules out a
  // value input "x", but not an output "x".
  bool taken = input ? (node.FindControlInput(key) || node.FindValueInput(key))
                     : (node.FindControlOutput(key) || node.FindValueOutput(key));
  if (taken) throw NodeDefinitionError(std::string(input ? "input" : "output") + " port '" + key + "' is defined twice");
}
}  // namespace

// The returned reference stays valid as more ports are added, because the vector holds pointers
// and the ports themselves do not move. Links keep such addresses too.
ControlInput& GraphNode::AddControlInput(std::string key, ControlInput::PlainHandler handler) {
  RequireNewKey(*this, true, key);
  controlInputs_.push_back(std::make_unique<ControlInput>(*this, std::move(key), std::move(handler)));
  return *controlInputs_.back();
}

// The tag selects the routine constructor. Flow::RunPlain stops at an input of this kind and
// leaves it to a routine of the host.
ControlInput& GraphNode::AddRoutineInput(std::string key, ControlInput::RoutineHandler handler) {
  RequireNewKey(*this, true, key);
  controlInputs_.push_back(
      std::make_unique<ControlInput>(*this, std::move(key), std::move(handler), ControlInput::RoutineTag{}));
  return *controlInputs_.back();
}

ControlOutput& GraphNode::AddControlOutput(std::string key) {
  RequireNewKey(*this, false, key);
  controlOutputs_.push_back(std::make_unique<ControlOutput>(*this, std::move(key)));
  return *controlOutputs_.back();
}

ValueInput& GraphNode::AddValueInput(std::string key, const PortType& type, std::optional<GraphValue> defaultValue) {
  RequireNewKey(*this, true, key);
  valueInputs_.push_back(std::make_unique<ValueInput>(*this, std::move(key), type, std::move(defaultValue)));
  return *valueInputs_.back();
}

// With a getter the value is worked out on each pull; without one, readers get what the node last
// stored through Flow::SetValue.
ValueOutput& GraphNode::AddValueOutput(std::string key, const PortType& type, ValueOutput::Getter getter) {
  RequireNewKey(*this, false, key);
  valueOutputs_.push_back(std::make_unique<ValueOutput>(*this, std::move(key), type, std::move(getter)));
  return *valueOutputs_.back();
}

// Only notes that the input can lead to the output. The way a flow really takes comes from the
// handler's return value or from ContinueWith.
void GraphNode::Succession(const ControlInput& input, const ControlOutput& output) {
  successions_.emplace_back(&input, &output);
}

void GraphNode::Refuse(const std::string& what) const { throw NodeDefinitionError(what); }

void GraphNode::NeedsObject(const std::string& name, std::function<bool(GameObject&)> check, std::string expected) {
  // build_ is set only while MakeNode runs Define, so a call at any other time records nothing.
  if (build_) build_->Need(*this, name, std::move(check), std::move(expected));
}

void GraphNode::Trigger(const ControlOutput& output, const std::function<void(Flow&)>& prepare) {
  // A probe belongs to no graph, so triggering it starts no flow.
  if (!graph_) return;
  graph_->Host().StartFlow(output, prepare);
}

}  // namespace engine
