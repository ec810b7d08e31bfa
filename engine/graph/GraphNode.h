#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Routine.h"
#include "engine/graph/GraphValue.h"

namespace engine {

class Flow;
class GraphHost;
class GraphInstance;
class GraphNode;
class ControlOutput;
struct GraphBuild;

/// A port of a node: its key (as saved graphs name it) and its node.
class GraphPort {
 public:
  GraphPort(const GraphPort&) = delete;
  GraphPort& operator=(const GraphPort&) = delete;
  const std::string& Key() const { return key_; }
  GraphNode& Node() const { return *node_; }

 protected:
  GraphPort(GraphNode& node, std::string key) : node_(&node), key_(std::move(key)) {}

 private:
  GraphNode* node_;
  std::string key_;
};

/// Where control enters a node. A plain input runs its handler at once; the handler returns the
/// output to go on with (nullptr ends the flow). A routine input starts its handler's routine as
/// part of the flow; the routine may wait, and the flow goes on through the output the routine
/// named with `Flow::ContinueWith` once it ends.
class ControlInput final : public GraphPort {
 public:
  using PlainHandler = std::function<ControlOutput*(Flow&)>;
  using RoutineHandler = std::function<Routine(Flow&)>;

  ControlInput(GraphNode& node, std::string key, PlainHandler handler)
      : GraphPort(node, std::move(key)), plain_(std::move(handler)) {}
  struct RoutineTag {};
  ControlInput(GraphNode& node, std::string key, RoutineHandler handler, RoutineTag)
      : GraphPort(node, std::move(key)), routine_(std::move(handler)) {}

  bool IsRoutine() const { return static_cast<bool>(routine_); }

 private:
  friend class Flow;
  PlainHandler plain_;
  RoutineHandler routine_;
};

/// Where control leaves a node; connected to at most one control input.
class ControlOutput final : public GraphPort {
 public:
  ControlOutput(GraphNode& node, std::string key) : GraphPort(node, std::move(key)) {}
  /// The connected input, or nullptr.
  ControlInput* Target() const { return target_; }

 private:
  friend struct GraphBuild;
  ControlInput* target_ = nullptr;
};

class ValueOutput;

/// A value a node reads while it runs: pulled from the connected output, or else the default
/// (from the graph file, else from the node's definition; none when neither gives one).
class ValueInput final : public GraphPort {
 public:
  ValueInput(GraphNode& node, std::string key, const PortType& type, std::optional<GraphValue> defaultValue)
      : GraphPort(node, std::move(key)), type_(&type), default_(std::move(defaultValue)) {}

  const PortType& Type() const { return *type_; }
  bool HasDefault() const { return default_.has_value(); }
  /// The default, or nothing.
  GraphValue Default() const { return default_ ? *default_ : GraphValue(); }
  void Default(GraphValue value) { default_ = std::move(value); }
  ValueOutput* Source() const { return source_; }

 private:
  friend struct GraphBuild;
  const PortType* type_;
  std::optional<GraphValue> default_;
  ValueOutput* source_ = nullptr;
};

/// A value a node hands out: computed by a getter whenever a connected input reads it, or
/// stored by the node during a flow (`Flow::SetValue`); a stored output read outside the flow
/// that set it gives the value set last by any flow.
class ValueOutput final : public GraphPort {
 public:
  using Getter = std::function<GraphValue(Flow&)>;

  ValueOutput(GraphNode& node, std::string key, const PortType& type, Getter getter)
      : GraphPort(node, std::move(key)), type_(&type), getter_(std::move(getter)) {}

  const PortType& Type() const { return *type_; }
  bool IsComputed() const { return static_cast<bool>(getter_); }
  /// The value stored last by any flow.
  const GraphValue& LastValue() const { return last_; }

 private:
  friend class Flow;
  const PortType* type_;
  Getter getter_;
  GraphValue last_;
};

/// How a node type shows in a graph editor's node picker.
struct NodeLabels {
  NodeLabels(std::string categoryName = {}, std::string titleText = {}, std::string subtitleText = {})
      : category(std::move(categoryName)), title(std::move(titleText)), subtitle(std::move(subtitleText)) {}
  std::string category;
  /// Empty: the class name.
  std::string title;
  std::string subtitle;
};

/// A node of a running graph. Each GraphHost builds its own node objects from the graph file, so
/// state kept in a node's members is shared by every flow through that node of that host.
///
/// A node type: derive, create the ports in `Define` (in the order an editor lists them), give
/// the class a static `Describe(FieldList<T>&)` for the header settings saved with the node (read
/// before `Define`), and register it with HERD_REGISTER_NODE under its exact class name.
class GraphNode {
 public:
  virtual ~GraphNode();
  GraphNode(const GraphNode&) = delete;
  GraphNode& operator=(const GraphNode&) = delete;

  /// The node's id in its graph file.
  const std::string& Id() const { return id_; }
  /// The registered class name.
  const std::string& TypeName() const { return typeName_; }
  /// "node '<id>' (<type>)", as error lines name nodes.
  std::string Label() const;
  /// The graph this node runs in; nullptr while a graph file is being checked.
  GraphInstance* Graph() const { return graph_; }
  /// The host of the running graph; throws NullReferenceError while checking or once it is gone.
  GraphHost& Host() const;

  const std::vector<std::unique_ptr<ControlInput>>& ControlInputs() const { return controlInputs_; }
  const std::vector<std::unique_ptr<ControlOutput>>& ControlOutputs() const { return controlOutputs_; }
  const std::vector<std::unique_ptr<ValueInput>>& ValueInputs() const { return valueInputs_; }
  const std::vector<std::unique_ptr<ValueOutput>>& ValueOutputs() const { return valueOutputs_; }
  ControlInput* FindControlInput(std::string_view key) const;
  ControlOutput* FindControlOutput(std::string_view key) const;
  ValueInput* FindValueInput(std::string_view key) const;
  ValueOutput* FindValueOutput(std::string_view key) const;
  /// Goes dead with the node: listeners a node adds to events that outlive it test it first.
  std::shared_ptr<const LifeToken> Token() const { return token_; }
  /// The declared "input leads to output" pairs, for an editor's flow analysis.
  const std::vector<std::pair<const ControlInput*, const ControlOutput*>>& Successions() const { return successions_; }

 protected:
  GraphNode() = default;

  /// Creates the ports. Runs once per node object, after the header settings are read; may
  /// `Refuse` settings that cannot work.
  virtual void Define() = 0;
  /// The host is created and every node of its graph is wired: event nodes subscribe here.
  virtual void OnGraphCreate() {}
  /// The host's first frame.
  virtual void OnGraphStart() {}
  /// A custom event raised on the host.
  virtual void OnCustomEvent(const std::string& name, const std::vector<GraphValue>& args) {
    (void)name;
    (void)args;
  }

  ControlInput& AddControlInput(std::string key, ControlInput::PlainHandler handler);
  template <class N>
  ControlInput& AddControlInput(std::string key, ControlOutput* (N::*handler)(Flow&)) {
    N* self = static_cast<N*>(this);
    return AddControlInput(std::move(key), ControlInput::PlainHandler([self, handler](Flow& f) { return (self->*handler)(f); }));
  }
  ControlInput& AddRoutineInput(std::string key, ControlInput::RoutineHandler handler);
  template <class N>
  ControlInput& AddRoutineInput(std::string key, Routine (N::*handler)(Flow&)) {
    N* self = static_cast<N*>(this);
    return AddRoutineInput(std::move(key), ControlInput::RoutineHandler([self, handler](Flow& f) { return (self->*handler)(f); }));
  }
  ControlOutput& AddControlOutput(std::string key);

  /// A value input of type T without a default (reads as nothing unless the file gives one).
  template <class T>
  ValueInput& AddValueInput(std::string key) {
    return AddValueInput(std::move(key), PortTypeOf<T>(), std::nullopt);
  }
  template <class T, class D>
  ValueInput& AddValueInput(std::string key, D&& defaultValue) {
    return AddValueInput(std::move(key), PortTypeOf<T>(), GraphValue(T(std::forward<D>(defaultValue))));
  }
  ValueInput& AddValueInput(std::string key, const PortType& type, std::optional<GraphValue> defaultValue);

  /// A value output that the node stores during a flow with `Flow::SetValue`.
  template <class T>
  ValueOutput& AddValueOutput(std::string key) {
    return AddValueOutput(std::move(key), PortTypeOf<T>(), nullptr);
  }
  /// A value output computed by `getter(Flow&)` (returning T) when a connected input reads it.
  template <class T, class F>
    requires std::is_invocable_v<F, Flow&>
  ValueOutput& AddValueOutput(std::string key, F getter) {
    return AddValueOutput(std::move(key), PortTypeOf<T>(),
                          ValueOutput::Getter([g = std::move(getter)](Flow& f) { return GraphValue(T(g(f))); }));
  }
  ValueOutput& AddValueOutput(std::string key, const PortType& type, ValueOutput::Getter getter);

  /// Declares that control entering `input` leaves through `output`.
  void Succession(const ControlInput& input, const ControlOutput& output);

  /// Starts a flow at `output` now (event nodes); `prepare` may store the event's values first.
  /// Nothing happens while the host is inactive or disabled.
  void Trigger(const ControlOutput& output, const std::function<void(Flow&)>& prepare = {});

  /// Refuses the node's settings while it defines itself: the graph does not load.
  [[noreturn]] void Refuse(const std::string& what) const;

  /// Declares that the node uses the host's object reference `name`; a host whose references
  /// lack it (or whose object fails `check`, described by `expected`) is refused at load.
  void NeedsObject(const std::string& name, std::function<bool(GameObject&)> check = {}, std::string expected = {});

 private:
  friend struct GraphBuild;
  friend class GraphHost;

  std::string id_;
  std::string typeName_;
  GraphInstance* graph_ = nullptr;
  GraphBuild* build_ = nullptr;
  std::vector<std::unique_ptr<ControlInput>> controlInputs_;
  std::vector<std::unique_ptr<ControlOutput>> controlOutputs_;
  std::vector<std::unique_ptr<ValueInput>> valueInputs_;
  std::vector<std::unique_ptr<ValueOutput>> valueOutputs_;
  std::vector<std::pair<const ControlInput*, const ControlOutput*>> successions_;
  std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
};

/// Error thrown by `GraphNode::Refuse`; the loader adds the file and the node.
class NodeDefinitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace engine
