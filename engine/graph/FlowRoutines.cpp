#include "engine/Routine.h"
#include "engine/graph/Flow.h"
#include "engine/graph/GraphHost.h"

namespace engine {
namespace {

// The waiting part of a flow: each routine input's routine runs nested in this one (from its
// first line at once), then the plain nodes after it run until the next routine input.
Routine Drive(std::shared_ptr<Flow> flow, ControlInput* input) {
  while (input && flow->HostAlive()) {
    Routine step;
    bool failed = false;
    try {
      step = flow->StartRoutine(*input);
    } catch (const std::exception& e) {
      flow->Host().ReportFlowError(*flow, e.what());
      failed = true;
    }
    if (failed) break;
    co_yield std::move(step);
    if (!flow->HostAlive()) break;
    try {
      input = flow->RunPlain(flow->TakeNext());
    } catch (const std::exception& e) {
      flow->Host().ReportFlowError(*flow, e.what());
      input = nullptr;
    }
  }
}

}  // namespace

Routine Flow::StartRoutine(ControlInput& input) {
  next_ = nullptr;
  current_ = &input.Node();
  return input.routine_(*this);
}

void GraphHost::ContinueAsRoutine(std::shared_ptr<Flow> flow, ControlInput& input) {
  // A host that left the hierarchy during the plain part ends the flow, as it would stop a
  // waiting one.
  if (!Alive() || !gameObject().ActiveInHierarchy()) return;
  StartRoutine(Drive(std::move(flow), &input));
}

}  // namespace engine
