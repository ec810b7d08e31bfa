#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Registry.h"
#include "engine/graph/GraphNode.h"

namespace engine {

struct NodeType;

/// A graph file as read and checked once: its nodes (class, header settings, port defaults)
/// and its control and value connections. Shared by every host that runs it; each host builds
/// its own nodes from it (GraphInstance).
///
/// File format (content/graphs/*.json):
///   {"nodes": [{"id": "show", "type": "SetObjectActive", "settings": {...},
///               "defaults": {"active": true, "target": "Panel"}}, ...],
///    "control": [{"from": ["start", "trigger"], "to": ["show", "enter"]}, ...],
///    "values":  [{"from": ["flag", "value"], "to": ["show", "active"]}, ...]}
/// Defaults of object ports name one of the host's object references ("self" is the host's own
/// object). Every error is one ContentError line naming the file, the JSON path, the node and
/// the port.
class GraphAsset {
 public:
  struct Default {
    GraphValue literal;
    /// For object ports: the host's object reference it names.
    std::optional<std::string> objectName;
  };
  struct NodeDesc {
    std::string id;
    const NodeType* type = nullptr;
    Json settings;
    std::map<std::string, Default> defaults;
  };
  struct Link {
    size_t fromNode;
    std::string fromPort;
    size_t toNode;
    std::string toPort;
    /// A value link's port types (registered types, alive for the program); null for control.
    const PortType* fromType = nullptr;
    const PortType* toType = nullptr;
  };
  /// An object reference that the graph needs of its host.
  struct ObjectNeed {
    std::string name;
    /// "<file>: <json path>: node '<id>' (<type>)" of the place that names it.
    std::string where;
    std::function<bool(GameObject&)> check;
    std::string expected;
  };

  /// Reads and checks a graph file (cached per application and path). Throws ContentError.
  static std::shared_ptr<const GraphAsset> Load(const std::string& contentPath);
  /// Reads and checks graph JSON; `file` names it in errors.
  static std::shared_ptr<const GraphAsset> Parse(const Json& json, const std::string& file);

  const std::string& File() const { return file_; }
  const std::vector<NodeDesc>& Nodes() const { return nodes_; }
  const std::vector<Link>& ControlLinks() const { return control_; }
  const std::vector<Link>& ValueLinks() const { return values_; }
  const std::vector<ObjectNeed>& ObjectNeeds() const { return needs_; }

 private:
  friend struct GraphBuild;
  struct Reading;
  std::string file_;
  std::vector<NodeDesc> nodes_;
  std::vector<Link> control_;
  std::vector<Link> values_;
  std::vector<ObjectNeed> needs_;
};

/// The nodes of one graph built for one host, wired as the file says.
class GraphInstance {
 public:
  /// Builds the nodes; object defaults are resolved through the host's references. Throws
  /// ContentError when the host lacks a reference the graph names.
  GraphInstance(std::shared_ptr<const GraphAsset> asset, GraphHost& host);
  ~GraphInstance();
  GraphInstance(const GraphInstance&) = delete;
  GraphInstance& operator=(const GraphInstance&) = delete;

  const GraphAsset& Asset() const { return *asset_; }
  GraphHost& Host() const { return *host_; }
  const std::vector<std::unique_ptr<GraphNode>>& Nodes() const { return nodes_; }
  GraphNode* FindNode(std::string_view id) const;
  template <class N>
  std::vector<N*> NodesOf() const {
    std::vector<N*> out;
    for (auto& n : nodes_)
      if (auto* t = dynamic_cast<N*>(n.get())) out.push_back(t);
    return out;
  }

 private:
  std::shared_ptr<const GraphAsset> asset_;
  GraphHost* host_;
  std::vector<std::unique_ptr<GraphNode>> nodes_;
};

}  // namespace engine
