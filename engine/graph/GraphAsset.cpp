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

  static void Name(GraphNode& node, const std::string& id, const std::string& type, GraphInstance* graph) {
    node.id_ = id;
    node.typeName_ = type;
    node.graph_ = graph;
  }
  void Attach(GraphNode& node) { node.build_ = this; }
  static void Define(GraphNode& node) { node.Define(); }
  static void Detach(GraphNode& node) { node.build_ = nullptr; }
  static void Connect(ControlOutput& from, ControlInput& to) { from.target_ = &to; }
  static void Connect(ValueOutput& from, ValueInput& to) { to.source_ = &from; }

  void Need(const GraphNode& node, const std::string& name, std::function<bool(GameObject&)> check,
            std::string expected) {
    if (!checking || name == GraphHost::SelfReference) return;
    checking->needs_.push_back({name, where + ": " + node.Label(), std::move(check), std::move(expected)});
  }
};

namespace {

/// Re-throws a content error raised inside a node's part of the file with the node named
/// after the JSON path: "<file>: <path>: node 'x' (T): <what>".
[[noreturn]] void RethrowWithNode(const ContentError& e, const std::string& file, const std::string& label,
                                  const std::string& portPrefix = {}) {
  std::string message = e.what();
  const std::string head = file + ": ";
  if (message.rfind(head, 0) == 0) {
    size_t pathEnd = message.find(": ", head.size());
    if (pathEnd != std::string::npos) {
      throw ContentError(message.substr(0, pathEnd) + ": " + label + ": " + portPrefix + message.substr(pathEnd + 2));
    }
  }
  throw ContentError(head + label + ": " + portPrefix + message);
}

void RequireObject(const Json& j, LoadContext& ctx, const char* what) {
  if (!j.is_object()) detail::FailType(j, ctx, what);
}

void OnlyKeys(const Json& j, LoadContext& ctx, std::initializer_list<const char*> keys, const char* what) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (known) continue;
    auto guard = ctx.Key(it.key());
    std::string list;
    for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
    ctx.Fail(std::string("unknown ") + what + " key '" + it.key() + "' (expected " + list + ")");
  }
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
    try {
      desc.type->readSettings(*node, desc.settings, ctx);
    } catch (const ContentError& e) {
      RethrowWithNode(e, ctx.File(), label);
    }
  }
  build.where = ctx.File() + ": " + ctx.Where();
  build.Attach(*node);
  struct Detach {
    GraphNode& n;
    ~Detach() { GraphBuild::Detach(n); }
  } detach{*node};
  try {
    GraphBuild::Define(*node);
  } catch (const ContentError& e) {
    RethrowWithNode(e, ctx.File(), label);
  } catch (const std::exception& e) {
    ctx.Fail(label + ": " + e.what());
  }
  return node;
}

struct PortRef {
  size_t node;
  std::string port;
};

PortRef ReadEnd(const Json& j, LoadContext& ctx, const std::unordered_map<std::string, size_t>& ids) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_string() || !j[1].is_string())
    detail::FailType(j, ctx, "[\"<node id>\", \"<port key>\"]");
  auto it = ids.find(j[0].get<std::string>());
  if (it == ids.end()) ctx.Fail("no node '" + j[0].get<std::string>() + "'");
  return {it->second, j[1].get<std::string>()};
}

}  // namespace

std::shared_ptr<const GraphAsset> GraphAsset::Load(const std::string& contentPath) {
  return AssetCache::Get<GraphAsset>(contentPath, [&] { return Parse(Content::ReadJson(contentPath), contentPath); });
}

std::shared_ptr<const GraphAsset> GraphAsset::Parse(const Json& json, const std::string& file) {
  auto asset = std::make_shared<GraphAsset>();
  asset->file_ = file;
  LoadContext ctx(file);
  RequireObject(json, ctx, "a graph object with \"nodes\"");
  OnlyKeys(json, ctx, {"nodes", "control", "values"}, "graph");

  GraphBuild build{file, asset.get(), {}};
  std::vector<std::unique_ptr<GraphNode>> probes;
  std::unordered_map<std::string, size_t> ids;

  if (json.contains("nodes")) {
    auto nodesKey = ctx.Key("nodes");
    const Json& nodes = json["nodes"];
    if (!nodes.is_array()) detail::FailType(nodes, ctx, "an array of nodes");
    for (size_t i = 0; i < nodes.size(); ++i) {
      auto index = ctx.Index(i);
      const Json& n = nodes[i];
      RequireObject(n, ctx, "a node object {\"id\", \"type\", ...}");
      OnlyKeys(n, ctx, {"id", "type", "settings", "defaults"}, "node");
      NodeDesc desc;
      {
        auto guard = ctx.Key("id");
        if (!n.contains("id")) ctx.Fail("a node needs an \"id\"");
        if (!n["id"].is_string() || n["id"].get<std::string>().empty()) detail::FailType(n["id"], ctx, "a non-empty string");
        desc.id = n["id"].get<std::string>();
        if (ids.count(desc.id)) ctx.Fail("node id '" + desc.id + "' is used twice");
      }
      {
        auto guard = ctx.Key("type");
        if (!n.contains("type")) ctx.Fail("node '" + desc.id + "' needs a \"type\"");
        if (!n["type"].is_string()) detail::FailType(n["type"], ctx, "a node class name");
        const std::string type = n["type"].get<std::string>();
        desc.type = NodeRegistry::Lookup(type);
        if (!desc.type) ctx.Fail("node '" + desc.id + "' (" + type + "): unknown node type");
      }
      if (n.contains("settings")) desc.settings = n["settings"];
      std::unique_ptr<GraphNode> probe = MakeNode(desc, build, ctx, nullptr);
      const std::string label = probe->Label();

      if (n.contains("defaults")) {
        auto defaultsKey = ctx.Key("defaults");
        const Json& defaults = n["defaults"];
        if (!defaults.is_object()) detail::FailType(defaults, ctx, "an object of port defaults");
        for (auto it = defaults.begin(); it != defaults.end(); ++it) {
          auto portKey = ctx.Key(it.key());
          ValueInput* port = probe->FindValueInput(it.key());
          if (!port) ctx.Fail(label + ": no value input '" + it.key() + "'");
          Default value;
          if (port->Type().kind == PortKind::Object) {
            if (it->is_string()) {
              value.objectName = it->get<std::string>();
              build.where = file + ": " + ctx.Where();
              build.Need(*probe, *value.objectName, {}, {});
            } else if (!it->is_null()) {
              ctx.Fail(label + ": port '" + it.key() + "' (" + port->Type().name +
                       ") expects an object reference name or null, got " + it->dump());
            }
          } else if (port->Type().readDefault) {
            try {
              value.literal = port->Type().readDefault(*it, ctx);
            } catch (const ContentError& e) {
              RethrowWithNode(e, file, label, "port '" + it.key() + "' (" + port->Type().name + "): ");
            }
          } else {
            ctx.Fail(label + ": port '" + it.key() + "' (" + port->Type().name + ") takes no default from a file");
          }
          desc.defaults.emplace(it.key(), std::move(value));
        }
      }
      ids.emplace(desc.id, asset->nodes_.size());
      asset->nodes_.push_back(std::move(desc));
      probes.push_back(std::move(probe));
    }
  }

  for (const char* section : {"control", "values"}) {
    if (!json.contains(section)) continue;
    const bool control = std::string_view(section) == "control";
    auto sectionKey = ctx.Key(section);
    const Json& links = json[section];
    if (!links.is_array()) detail::FailType(links, ctx, "an array of connections");
    std::set<std::pair<size_t, std::string>> fedInputs;
    for (size_t i = 0; i < links.size(); ++i) {
      auto index = ctx.Index(i);
      const Json& l = links[i];
      RequireObject(l, ctx, "a connection {\"from\": [node, port], \"to\": [node, port]}");
      OnlyKeys(l, ctx, {"from", "to"}, "connection");
      if (!l.contains("from") || !l.contains("to")) ctx.Fail("a connection needs \"from\" and \"to\"");
      PortRef from, to;
      {
        auto guard = ctx.Key("from");
        from = ReadEnd(l["from"], ctx, ids);
      }
      {
        auto guard = ctx.Key("to");
        to = ReadEnd(l["to"], ctx, ids);
      }
      GraphNode& a = *probes[from.node];
      GraphNode& b = *probes[to.node];
      if (control) {
        ControlOutput* out = a.FindControlOutput(from.port);
        ControlInput* in = b.FindControlInput(to.port);
        if (!out) {
          auto guard = ctx.Key("from");
          ctx.Fail(a.Label() + ": no control output '" + from.port + "'");
        }
        if (!in) {
          auto guard = ctx.Key("to");
          ctx.Fail(b.Label() + ": no control input '" + to.port + "'");
        }
        if (out->Target()) ctx.Fail(PortLabel(a, "control output", from.port) + " is connected twice");
        GraphBuild::Connect(*out, *in);
      } else {
        ValueOutput* out = a.FindValueOutput(from.port);
        ValueInput* in = b.FindValueInput(to.port);
        if (!out) {
          auto guard = ctx.Key("from");
          ctx.Fail(a.Label() + ": no value output '" + from.port + "'");
        }
        if (!in) {
          auto guard = ctx.Key("to");
          ctx.Fail(b.Label() + ": no value input '" + to.port + "'");
        }
        if (!fedInputs.insert({to.node, to.port}).second)
          ctx.Fail(PortLabel(b, "value input", to.port) + " is connected twice");
        if (!CanConnect(out->Type(), in->Type()))
          ctx.Fail("cannot connect " + PortLabel(a, "output", from.port) + " (" + out->Type().name + ") to " +
                   PortLabel(b, "input", to.port) + " (" + in->Type().name + ")");
        GraphBuild::Connect(*out, *in);
      }
      (control ? asset->control_ : asset->values_).push_back({from.node, from.port, to.node, to.port});
    }
  }
  return asset;
}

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
      ValueInput* port = node->FindValueInput(key);
      if (!value.objectName) {
        port->Default(value.literal);
        continue;
      }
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
  for (const auto& link : asset_->ControlLinks())
    GraphBuild::Connect(*nodes_[link.fromNode]->FindControlOutput(link.fromPort),
                        *nodes_[link.toNode]->FindControlInput(link.toPort));
  for (const auto& link : asset_->ValueLinks())
    GraphBuild::Connect(*nodes_[link.fromNode]->FindValueOutput(link.fromPort),
                        *nodes_[link.toNode]->FindValueInput(link.toPort));
}

GraphInstance::~GraphInstance() = default;

GraphNode* GraphInstance::FindNode(std::string_view id) const {
  for (auto& n : nodes_)
    if (n->Id() == id) return n.get();
  return nullptr;
}

// --- GraphNode --------------------------------------------------------------------------------

GraphNode::~GraphNode() { token_->alive = false; }

std::string GraphNode::Label() const { return "node '" + id_ + "' (" + typeName_ + ")"; }

GraphHost& GraphNode::Host() const {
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
  bool taken = input ? (node.FindControlInput(key) || node.FindValueInput(key))
                     : (node.FindControlOutput(key) || node.FindValueOutput(key));
  if (taken) throw NodeDefinitionError(std::string(input ? "input" : "output") + " port '" + key + "' is defined twice");
}
}  // namespace

ControlInput& GraphNode::AddControlInput(std::string key, ControlInput::PlainHandler handler) {
  RequireNewKey(*this, true, key);
  controlInputs_.push_back(std::make_unique<ControlInput>(*this, std::move(key), std::move(handler)));
  return *controlInputs_.back();
}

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

ValueOutput& GraphNode::AddValueOutput(std::string key, const PortType& type, ValueOutput::Getter getter) {
  RequireNewKey(*this, false, key);
  valueOutputs_.push_back(std::make_unique<ValueOutput>(*this, std::move(key), type, std::move(getter)));
  return *valueOutputs_.back();
}

void GraphNode::Succession(const ControlInput& input, const ControlOutput& output) {
  successions_.emplace_back(&input, &output);
}

void GraphNode::Refuse(const std::string& what) const { throw NodeDefinitionError(what); }

void GraphNode::NeedsObject(const std::string& name, std::function<bool(GameObject&)> check, std::string expected) {
  if (build_) build_->Need(*this, name, std::move(check), std::move(expected));
}

void GraphNode::Trigger(const ControlOutput& output, const std::function<void(Flow&)>& prepare) {
  if (!graph_) return;
  graph_->Host().StartFlow(output, prepare);
}

}  // namespace engine
