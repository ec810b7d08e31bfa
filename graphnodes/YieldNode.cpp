/*
 * Suspends a graph flow on a value read from one input port. Define creates the port that `type`
 * asks for, and Await switches on the same field to read it. All three kinds of wait go through
 * WaitOn, which turns a loosely typed graph value into something the scheduler can be given.
 */
#include "graphnodes/YieldNode.h"

#include "engine/Errors.h"
#include "engine/graph/Flow.h"
#include "engine/graph/NodeRegistry.h"

using Type = YieldNode::EnumeratorType;

const std::vector<std::pair<std::string_view, Type>>& engine::EnumNames<Type>::Names() {
  static const std::vector<std::pair<std::string_view, Type>> names = {
      {"YieldInstruction", Type::YieldInstruction}, {"Enumerator", Type::Enumerator}, {"Coroutine", Type::Coroutine}};
  return names;
}

HERD_REGISTER_NODE(YieldNode, engine::NodeLabels{"Pelmor/Time", "Yield", ""});

namespace {

/// Hands one wait value to the scheduler: waits of seconds, a running routine, or one frame.
engine::Routine WaitOn(engine::GraphValue value) {
  // The value is a by-value parameter, so it lives in the coroutine frame and the pointers cast
  // from it below stay valid while the routine is suspended.
  if (value.Empty()) {
    co_yield nullptr;
  } else if (const auto* wait = std::any_cast<engine::WaitForSeconds>(&value.Raw())) {
    co_yield *wait;
  } else if (const auto* real = std::any_cast<engine::WaitForSecondsRealtime>(&value.Raw())) {
    co_yield *real;
  } else if (const auto* handle = std::any_cast<engine::RoutineHandle>(&value.Raw())) {
    // A routine that has already ended lets the flow go on at the next resumption.
    if (handle->Running()) co_yield *handle;
    else co_yield nullptr;
  } else {
    throw engine::InvalidCastError("YieldNode: cannot wait on a " + value.TypeName());
  }
}

}  // namespace

void YieldNode::Describe(engine::FieldList<YieldNode>& f) { f.Field("type", &YieldNode::type); }

void YieldNode::Define() {
  WaitNode::Define();
  // The ports of the other types are not created here, so Await must see the same `type` as Define
  // did; changing it later needs a new Define, or Await dereferences a pointer that was not set.
  switch (type) {
    case Type::YieldInstruction:
      instruction = &AddValueInput("instruction", engine::PortTypeOf<engine::WaitForSeconds>(), std::nullopt);
      break;
    case Type::Enumerator:
      enumerator = &AddValueInput<std::shared_ptr<WaitEnumerator>>("enumerator");
      break;
    case Type::Coroutine:
      coroutine = &AddValueInput<engine::RoutineHandle>("coroutine");
      break;
  }
}

engine::Routine YieldNode::Await(engine::Flow& flow) {
  switch (type) {
    case Type::YieldInstruction:
      co_yield WaitOn(flow.GetValue(*instruction));
      break;
    case Type::Enumerator: {
      // This local share keeps the enumerator alive across the suspensions in the loop below.
      std::shared_ptr<WaitEnumerator> steps = flow.GetValue<std::shared_ptr<WaitEnumerator>>(*enumerator);
      if (!steps) throw engine::NullReferenceError("YieldNode: value input 'enumerator' has no enumerator");
      while (steps->MoveNext()) co_yield WaitOn(steps->Current());
      // Gives up the share as soon as the sequence ends, without waiting for the coroutine frame
      // to be destroyed.
      steps.reset();
      break;
    }
    case Type::Coroutine:
      co_yield WaitOn(flow.GetValue(*coroutine));
      break;
  }
}
