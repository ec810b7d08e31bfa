/*
 * Runs control from node to node and fetches the values that nodes read. RunPlain calls one
 * handler after another until the chain ends or meets a routine input; Run hands such a waiting
 * branch to the host as a forked flow. GetValue calls the source's getter, or else reads what
 * SetValue stored.
 */
#include "engine/graph/Flow.h"

#include "engine/graph/GraphHost.h"

namespace engine {

Flow::Flow(GraphHost& host) : host_(&host) {}

GraphHost& Flow::Host() const { return *host_; }

GraphValue Flow::GetValue(const ValueInput& input) {
  ValueOutput* source = input.Source();
  if (!source) return input.Default();
  if (source->getter_) {
    if (pullDepth_ >= MaxPullDepth) throw FlowLimitError("value pulls nested too deep (a value cycle?)");
    const GraphNode* reader = current_;
    ++pullDepth_;
    current_ = &source->Node();
    GraphValue value = source->getter_(*this);
    // Left unrestored on a throw, so the error line names the node whose getter failed.
    current_ = reader;
    --pullDepth_;
    return value;
  }
  auto it = values_.find(source);
  // A value this flow has not stored falls back to the output's last one, whichever flow set it.
  return it != values_.end() ? it->second : source->last_;
}

void Flow::SetValue(ValueOutput& output, GraphValue value) {
  output.last_ = value;
  values_[&output] = std::move(value);
}

ControlInput* Flow::RunPlain(const ControlOutput* output) {
  int steps = 0;
  // The host is tested again before each node, since a handler may have destroyed it.
  while (output && host_) {
    ControlInput* input = output->Target();
    if (!input) return nullptr;
    // Set before the limit test and the handler, so an error names the node being entered.
    current_ = &input->Node();
    if (input->IsRoutine()) return input;
    if (++steps > MaxPlainSteps)
      throw FlowLimitError("the flow entered " + std::to_string(MaxPlainSteps) + " nodes without waiting (a loop?)");
    output = input->plain_(*this);
  }
  return nullptr;
}

void Flow::Run(const ControlOutput& output) {
  const GraphNode* caller = current_;
  ControlInput* waitAt = RunPlain(&output);
  if (waitAt && host_) {
    std::shared_ptr<Flow> branch = Fork();
    // Fork copies only the values, so the current node is handed over separately.
    branch->current_ = current_;
    host_->ContinueAsRoutine(std::move(branch), *waitAt);
  }
  // The nodes run above changed current_; later errors in the calling node must name that node
  // again.
  current_ = caller;
}

std::shared_ptr<Flow> Flow::Fork() const {
  auto copy = std::make_shared<Flow>(*host_);
  copy->values_ = values_;
  return copy;
}

}  // namespace engine
