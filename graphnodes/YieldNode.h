#pragma once
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Registry.h"
#include "engine/Routine.h"
#include "engine/graph/GraphValue.h"
#include "engine/graph/WaitNode.h"

/// A sequence of wait values handed out one at a time: what a graph passes to a YieldNode of
/// type Enumerator.
class WaitEnumerator {
 public:
  virtual ~WaitEnumerator() = default;
  /// Advances to the next value; false once there is none.
  virtual bool MoveNext() = 0;
  /// The value the last MoveNext reached: an engine::WaitForSeconds or WaitForSecondsRealtime,
  /// an engine::RoutineHandle, or nothing (one frame).
  virtual engine::GraphValue Current() const = 0;
};

/// Makes a graph flow wait on a wait instruction, on a sequence of waits or on a running timed
/// routine, then goes on through "exit". Only the value input that `type` names is created when
/// the node is defined: "instruction", "enumerator" or "coroutine"; none has a default. An
/// unconnected "instruction" or "coroutine" waits one frame; a missing enumerator fails with
/// engine::NullReferenceError and the flow stops there.
class YieldNode : public engine::WaitNode {
 public:
  enum class EnumeratorType : int32_t { YieldInstruction = 0, Enumerator = 1, Coroutine = 2 };

  /// Header setting saved with the node.
  EnumeratorType type = EnumeratorType::YieldInstruction;

  engine::ValueInput* instruction = nullptr;
  engine::ValueInput* enumerator = nullptr;
  engine::ValueInput* coroutine = nullptr;

  static void Describe(engine::FieldList<YieldNode>& f);

 protected:
  void Define() override;
  engine::Routine Await(engine::Flow& flow) override;
};

template <>
struct engine::EnumNames<YieldNode::EnumeratorType> {
  static const std::vector<std::pair<std::string_view, YieldNode::EnumeratorType>>& Names();
};
