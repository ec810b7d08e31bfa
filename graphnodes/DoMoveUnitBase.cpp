/*
 * Declares the ports that move nodes have in common and turns their input values into a tween.
 * DefinePorts has to run first, since StartMove reads its values through the port pointers filled
 * there.
 */
#include "graphnodes/DoMoveUnitBase.h"

#include <glm/vec3.hpp>

#include "engine/Transform.h"
#include "engine/graph/Flow.h"

void DoMoveUnitBase::DefinePorts(engine::ControlInput& input) {
  InputTrigger = &input;
  OutputTrigger = &AddControlOutput("outputTrigger");
  IsLocal = &AddValueInput<bool>("IsLocal", false);
  tran = &AddValueInput<engine::Ref<engine::Transform>>("tran");
  to = &AddValueInput<glm::vec3>("to", glm::vec3(0));
  duration = &AddValueInput<float>("duration", 0.0f);
  // Reads resultValue at each request instead of copying it here, so a firing only has to assign
  // that field.
  result = &AddValueOutput<engine::Ref<engine::Transform>>("result", [this](engine::Flow&) { return resultValue; });
  Succession(*InputTrigger, *OutputTrigger);
}

engine::Tween DoMoveUnitBase::StartMove(engine::Flow& flow, engine::Transform& moved, std::function<void()> done) {
  const glm::vec3 target = flow.GetValue<glm::vec3>(*to);
  const float seconds = flow.GetValue<float>(*duration);
  const bool local = flow.GetValue<bool>(*IsLocal);
  engine::Tween move = local ? engine::Tweens::LocalMove(moved, target, seconds) : engine::Tweens::Move(moved, target, seconds);
  return move.OnComplete(std::move(done));
}
