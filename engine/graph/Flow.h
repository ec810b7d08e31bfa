#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/Ref.h"
#include "engine/graph/GraphNode.h"

namespace engine {

class GraphHost;

/// A flow stopped at one of its limits (MaxPlainSteps, MaxPullDepth): a graph that loops without
/// waiting or whose values feed each other. The host logs it with the graph's file and the node,
/// and that flow ends; the game goes on.
class FlowLimitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One run of control through a graph, from an event node to where it ends. Carries the values
/// the nodes store on the way (an event's arguments, a call's result), so flows that overlap in
/// time do not see each other's values. Main thread only.
///
/// The plain part of a flow runs at once, inside the call that started it. At a routine input
/// the flow becomes a routine of the host: it waits as the node's routine waits and stops when
/// the host is destroyed or deactivated.
class Flow {
 public:
  explicit Flow(GraphHost& host);
  Flow(const Flow&) = delete;
  Flow& operator=(const Flow&) = delete;

  /// Throws NullReferenceError once the host is gone.
  GraphHost& Host() const;
  bool HostAlive() const { return static_cast<bool>(host_); }

  /// The input's value: pulled from its connected output (getters run now), or its default.
  GraphValue GetValue(const ValueInput& input);
  /// The input's value as a T (see GraphValue::As); a mismatch throws InvalidCastError naming
  /// the port.
  template <class T>
  T GetValue(const ValueInput& input) {
    GraphValue value = GetValue(input);
    try {
      return value.As<T>();
    } catch (const InvalidCastError& e) {
      throw InvalidCastError("value input '" + input.Key() + "': " + e.what());
    } catch (const NullReferenceError& e) {
      throw NullReferenceError("value input '" + input.Key() + "': " + e.what());
    }
  }
  /// Stores a value of a node's output for this flow (and as the output's last value).
  void SetValue(ValueOutput& output, GraphValue value);

  /// For routine handlers: the output the flow goes on through when the routine ends. Without
  /// it the flow ends with the routine.
  void ContinueWith(const ControlOutput& output) { next_ = &output; }

  /// Runs the chain that starts at `output` now, until it ends or reaches a routine input (a
  /// waiting branch then goes on as a flow of its own with a copy of this flow's values). Used
  /// by nodes with several outputs to run in turn (sequence).
  void Run(const ControlOutput& output);

  /// The node whose handler or getter runs now, for error lines.
  const GraphNode* CurrentNode() const { return current_; }

  /// [Limit] Nodes one plain stretch of a flow may enter before it is stopped as a loop.
  static constexpr int MaxPlainSteps = 10000;
  /// [Limit] Nesting of value pulls before a value cycle is reported.
  static constexpr int MaxPullDepth = 256;

  // Engine-internal: driving a flow.
  /// Runs plain inputs from `output` on; returns the routine input reached, or nullptr when the
  /// flow ended.
  ControlInput* RunPlain(const ControlOutput* output);
  /// Starts the handler of a routine input (the flow's `next` is cleared first).
  Routine StartRoutine(ControlInput& input);
  const ControlOutput* TakeNext() {
    const ControlOutput* n = next_;
    next_ = nullptr;
    return n;
  }
  std::shared_ptr<Flow> Fork() const;
  void Current(const GraphNode* node) { current_ = node; }

 private:
  Ref<GraphHost> host_;
  std::unordered_map<const ValueOutput*, GraphValue> values_;
  const ControlOutput* next_ = nullptr;
  const GraphNode* current_ = nullptr;
  int pullDepth_ = 0;
};

}  // namespace engine
