#pragma once
#include "engine/Routine.h"
#include "graphnodes/DoMoveUnitBase.h"

/// Moves a transform and lets the flow go on through "outputTrigger" only once the move has
/// finished. "InputTrigger" is a routine input: each firing has its own running flag, cleared
/// by its tween's completion, and looks at it right after starting the tween and then every
/// 0.05 s (the shared cached wait), so at least one 0.05 s wait passes. A move killed before it
/// completes never clears its flag: that flow keeps looking until the graph stops it. Without
/// a transform there is nothing to wait for: the flow goes on at the first look.
class DoMoveAfterUnit : public DoMoveUnitBase {
 protected:
  void Define() override;

 private:
  engine::Routine Run(engine::Flow& flow);
};
