#pragma once
#include <string_view>
#include <utility>
#include <vector>

#include "graphnodes/EventHubUnit.h"
#include "engine/Registry.h"

namespace engine {
class Flow;
}

/// Raises a bool event of the hub (Pelmor::EventManager) from a graph: "inputTrigger" raises
/// the event that `type` selects with "myValue" (default true) and goes on through
/// "outputTrigger". The listeners run before the node returns; an error in one stops the flow.
/// A saved `type` outside the enumeration raises nothing and still goes on.
class EventManagerBoolUnits : public EventHubUnit {
 public:
  enum class EventManagerType : int32_t { GameType = 0, PlayerDeath = 1 };

  /// Header setting saved with the node.
  EventManagerType type = EventManagerType::GameType;

  static void Describe(engine::FieldList<EventManagerBoolUnits>& f);

 protected:
  void Define() override;

 private:
  engine::ControlOutput* Trigger(engine::Flow& flow);
};

template <>
struct engine::EnumNames<EventManagerBoolUnits::EventManagerType> {
  static const std::vector<std::pair<std::string_view, EventManagerBoolUnits::EventManagerType>>& Names();
};
