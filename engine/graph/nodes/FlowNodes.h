#pragma once
#include <vector>

#include "engine/graph/GraphNode.h"

namespace engine {

/// Goes on through "true" or "false". Ports: "enter" (control input), "condition" (bool value
/// input, default false), "true", "false" (control outputs).
class Branch : public GraphNode {
 public:
  ControlInput* enter = nullptr;
  ValueInput* condition = nullptr;
  ControlOutput* whenTrue = nullptr;
  ControlOutput* whenFalse = nullptr;

 protected:
  void Define() override;

 private:
  ControlOutput* Enter(Flow& flow);
};

/// Runs its outputs one after another. Settings: "steps" (1..32, default 2). Ports: "enter"
/// (control input), "then0" ... (control outputs). Each step runs until it ends or starts
/// waiting; a waiting step goes on by itself while the next step starts.
class Sequence : public GraphNode {
 public:
  int steps = 2;
  ControlInput* enter = nullptr;
  std::vector<ControlOutput*> then;

  static void Describe(FieldList<Sequence>& fields);

 protected:
  void Define() override;

 private:
  ControlOutput* Enter(Flow& flow);
};

}  // namespace engine
