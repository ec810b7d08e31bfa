#include "graphnodes/DoMoveAfterUnit.h"

#include <memory>

#include "engine/Transform.h"
#include "engine/graph/Flow.h"
#include "engine/graph/NodeRegistry.h"
#include "toolkit/CommonPelmor.h"

HERD_REGISTER_NODE(DoMoveAfterUnit, engine::NodeLabels{"Pelmor", "Do move after", "Do move after run"});

namespace {
/// [Units: s] How often a waiting firing looks at its flag.
constexpr float kLook = 0.05f;
}  // namespace

void DoMoveAfterUnit::Define() { DefinePorts(AddRoutineInput("InputTrigger", &DoMoveAfterUnit::Run)); }

engine::Routine DoMoveAfterUnit::Run(engine::Flow& flow) {
  resultValue = flow.GetValue<engine::Ref<engine::Transform>>(*tran);
  // The firing's own flag: a later firing of this node must not clear it.
  auto running = std::make_shared<bool>(true);
  if (engine::Transform* moved = resultValue.Get()) StartMove(flow, *moved, [running] { *running = false; });
  else *running = false;
  do co_yield CommonPelmor::GetWait(kLook);
  while (*running);
  flow.ContinueWith(*OutputTrigger);
}
