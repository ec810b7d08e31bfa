#include "engine/graph/WaitNode.h"

#include "engine/graph/Flow.h"
#include "engine/graph/NodeRegistry.h"

namespace engine {

HERD_REGISTER_NODE(WaitSeconds, NodeLabels{"Time", "Wait", "Seconds of game time"});

void WaitNode::Define() {
  enter = &AddRoutineInput("enter", &WaitNode::Enter);
  exit = &AddControlOutput("exit");
  Succession(*enter, *exit);
}

Routine WaitNode::Enter(Flow& flow) {
  // Set before Await is entered, so that an output Await names itself replaces this default.
  flow.ContinueWith(*exit);
  return Await(flow);
}

void WaitSeconds::Define() {
  WaitNode::Define();
  seconds = &AddValueInput<float>("seconds", 1.0f);
}

// The input is read once, when the wait begins; a later change doesn't alter a wait already
// running.
Routine WaitSeconds::Await(Flow& flow) { co_yield WaitForSeconds(flow.GetValue<float>(*seconds)); }

}  // namespace engine
