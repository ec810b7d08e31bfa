#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Registry.h"
#include "engine/graph/GraphNode.h"

namespace engine {

struct NodeType {
  std::string name;
  NodeLabels labels;
  std::function<std::unique_ptr<GraphNode>()> create;
  /// Applies the header settings saved with a node (a JSON object); unknown keys are errors.
  std::function<void(GraphNode&, const Json&, LoadContext&)> readSettings;
};

/// Graph node types by exact class name, one registry per module; lookups by name try Game,
/// then Toolkit, then Engine, as components do.
using NodeRegistry = ModuleRegistry<NodeType>;

template <class T>
bool RegisterNode(Module module, std::string_view qualifiedName, NodeLabels labels = {}) {
  static_assert(std::is_base_of_v<GraphNode, T>, "graph node types derive from engine::GraphNode");
  auto fields = std::make_shared<FieldList<T>>();
  if constexpr (Describable<T>) T::Describe(*fields);
  std::string name = detail::ShortTypeName(qualifiedName);
  if (labels.title.empty()) labels.title = name;
  NodeRegistry::Of(module).Add(name, NodeType{name, std::move(labels), [] { return std::unique_ptr<GraphNode>(new T()); },
                                        [fields, name](GraphNode& node, const Json& j, LoadContext& ctx) {
                                          fields->Read(static_cast<T&>(node), j, ctx, name);
                                        }});
  return true;
}

/// HERD_REGISTER_NODE(DoMoveAfterUnit[, engine::NodeLabels{"Pelmor", "Do move after", "..."}]);
/// Registers in the module of the file (see HERD_THIS_MODULE) under the unqualified class name,
/// which saved graphs use as the node's "type".
#define HERD_REGISTER_NODE(Type, ...)                                                  \
  [[maybe_unused]] static const bool HERD_CONCAT(herdNodeRegistered_, __LINE__) = \
      ::engine::RegisterNode<Type>(HERD_THIS_MODULE, #Type __VA_OPT__(, ) __VA_ARGS__)

}  // namespace engine
