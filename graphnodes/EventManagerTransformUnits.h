#pragma once
#include <string_view>
#include <utility>
#include <vector>

#include "graphnodes/EventHubUnit.h"
#include "engine/Registry.h"

namespace engine {
class Flow;
}

/// Raises a transform event of the hub (Pelmor::EventManager) from a graph: "inputTrigger"
/// raises the event that `type` selects with "myValue" (default none, so an unconnected value
/// raises it with no transform) and goes on through "outputTrigger". A saved `type` outside the
/// enumeration raises nothing and still goes on.
class EventManagerTransformUnits : public EventHubUnit {
 public:
  enum class EventManagerType : int32_t { EnemyDeath = 0, EnemyInfo = 1, PlayerInfo = 2 };

  /// Header setting saved with the node.
  EventManagerType type = EventManagerType::EnemyDeath;

  static void Describe(engine::FieldList<EventManagerTransformUnits>& f);

 protected:
  void Define() override;

 private:
  engine::ControlOutput* Trigger(engine::Flow& flow);
};

template <>
struct engine::EnumNames<EventManagerTransformUnits::EventManagerType> {
  static const std::vector<std::pair<std::string_view, EventManagerTransformUnits::EventManagerType>>& Names();
};
