#pragma once
#include "graphnodes/DoMoveUnitBase.h"

/// Starts moving a transform, lets the flow go on through "outputTrigger" at once (in the same
/// step, while the object is still moving), and deactivates the moved object when the move
/// completes; a killed move never hides it. "inputTrigger" is a plain input. The node never
/// shows the object again.
class DoMoveAndHideUnit : public DoMoveUnitBase {
 protected:
  void Define() override;

 private:
  engine::ControlOutput* Enter(engine::Flow& flow);
};
