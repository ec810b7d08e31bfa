#pragma once
#include <functional>

#include "engine/Ref.h"
#include "engine/Tween.h"
#include "engine/graph/GraphNode.h"

namespace engine {
class Transform;
}

/// What the two move nodes share: their ports and the move tween. Ports, in the order an editor
/// lists them: the control input (its key and kind are the node's own), "outputTrigger",
/// "IsLocal" (bool, false), "tran" (transform, none), "to" (vector3, origin), "duration"
/// (float seconds, 0), "result" (the transform this node moved last, whichever flow moved it).
class DoMoveUnitBase : public engine::GraphNode {
 public:
  engine::ControlInput* InputTrigger = nullptr;
  engine::ControlOutput* OutputTrigger = nullptr;
  engine::ValueInput* IsLocal = nullptr;
  engine::ValueInput* tran = nullptr;
  engine::ValueInput* to = nullptr;
  engine::ValueInput* duration = nullptr;
  engine::ValueOutput* result = nullptr;
  /// Shared by every flow through this node: the latest write wins.
  engine::Ref<engine::Transform> resultValue;

 protected:
  /// Creates the ports after `input`, which the derived node has just made.
  void DefinePorts(engine::ControlInput& input);
  /// Reads "to", "duration" and "IsLocal" (in that order) and starts the move of `moved` to
  /// "to" over "duration" seconds, in its parent's space when "IsLocal"; the tween system's
  /// default easing, no snapping. `done` runs when the move completes, never when it is killed.
  engine::Tween StartMove(engine::Flow& flow, engine::Transform& moved, std::function<void()> done);
};
