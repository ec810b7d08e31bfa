#pragma once
#include "engine/Routine.h"
#include "engine/graph/GraphNode.h"

namespace engine {

/// Base of nodes that make a flow wait: creates the routine input "enter" and the control
/// output "exit", and declares that "enter" leads to "exit". A derived node calls
/// `WaitNode::Define()` first, then adds its own ports, and writes `Await`, the routine behind
/// "enter": the flow goes on through "exit" when it ends (unless it names another output with
/// `Flow::ContinueWith`).
class WaitNode : public GraphNode {
 public:
  ControlInput* enter = nullptr;
  ControlOutput* exit = nullptr;

 protected:
  void Define() override;
  virtual Routine Await(Flow& flow) = 0;

 private:
  Routine Enter(Flow& flow);
};

/// Waits a number of seconds of scaled game time. Ports: "enter", "exit" (as WaitNode),
/// "seconds" (float value input, default 1; 0 or less waits one frame).
class WaitSeconds : public WaitNode {
 public:
  ValueInput* seconds = nullptr;

 protected:
  void Define() override;
  Routine Await(Flow& flow) override;
};

}  // namespace engine
