/*
 * Starts a transform's move and returns the output port straight away, leaving the hiding to a
 * callback that the tween runs on completion.
 */
#include "graphnodes/DoMoveAndHideUnit.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/graph/Flow.h"
#include "engine/graph/NodeRegistry.h"

HERD_REGISTER_NODE(DoMoveAndHideUnit,
                   engine::NodeLabels{"Pelmor", "Do move and hide", "Do move end will hide"});

void DoMoveAndHideUnit::Define() { DefinePorts(AddControlInput("inputTrigger", &DoMoveAndHideUnit::Enter)); }

engine::ControlOutput* DoMoveAndHideUnit::Enter(engine::Flow& flow) {
  resultValue = flow.GetValue<engine::Ref<engine::Transform>>(*tran);
  // Without a transform no tween starts and no other input is read, yet the flow still goes on.
  if (engine::Transform* moved = resultValue.Get()) {
    // This firing's own capture: a later firing rewrites resultValue, not what this one hides.
    const engine::Ref<engine::Transform> hide = resultValue;
    StartMove(flow, *moved, [hide] {
      if (hide) hide->gameObject().SetActive(false);
    });
  }
  return OutputTrigger;
}
