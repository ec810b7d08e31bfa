/*
 * Nodes that steer a flow: Enter returns the control output to follow next. Branch returns one of
 * two, while Sequence runs its earlier outputs itself and returns only the last.
 */
#include "engine/graph/nodes/FlowNodes.h"

#include "engine/graph/Flow.h"
#include "engine/graph/NodeRegistry.h"

namespace engine {

HERD_REGISTER_NODE(Branch, NodeLabels{"Flow", "Branch", "If true or false"});
HERD_REGISTER_NODE(Sequence, NodeLabels{"Flow", "Sequence", "One output after another"});

void Branch::Define() {
  enter = &AddControlInput("enter", &Branch::Enter);
  condition = &AddValueInput<bool>("condition", false);
  whenTrue = &AddControlOutput("true");
  whenFalse = &AddControlOutput("false");
  Succession(*enter, *whenTrue);
  Succession(*enter, *whenFalse);
}

ControlOutput* Branch::Enter(Flow& flow) { return flow.GetValue<bool>(*condition) ? whenTrue : whenFalse; }

void Sequence::Describe(FieldList<Sequence>& f) { f.Field("steps", &Sequence::steps); }

void Sequence::Define() {
  // The lower bound guarantees that Enter has a last output to return; back() on an empty vector
  // is undefined.
  if (steps < 1 || steps > 32) Refuse("\"steps\" must be from 1 to 32, got " + std::to_string(steps));
  enter = &AddControlInput("enter", &Sequence::Enter);
  for (int i = 0; i < steps; ++i) {
    then.push_back(&AddControlOutput("then" + std::to_string(i)));
    Succession(*enter, *then.back());
  }
}

ControlOutput* Sequence::Enter(Flow& flow) {
  // With steps = 3, then0 and then1 run here in order and then2 is returned for the caller to
  // follow.
  for (size_t i = 0; i + 1 < then.size(); ++i) flow.Run(*then[i]);
  return then.back();
}

}  // namespace engine
