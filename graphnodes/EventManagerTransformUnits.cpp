/*
 * Builds a flow node that passes a transform on to one of three static events. The described
 * `type` field chooses the event, Define creates the ports, and Trigger raises the chosen event
 * before it returns the port the flow leaves by. Trigger dereferences pointers that Define sets,
 * so Define has to run first.
 */
#include "graphnodes/EventManagerTransformUnits.h"

#include "engine/Transform.h"
#include "engine/graph/Flow.h"
#include "engine/graph/NodeRegistry.h"
#include "toolkit/EventManager.h"

using Type = EventManagerTransformUnits::EventManagerType;
using TransformRef = engine::Ref<engine::Transform>;

const std::vector<std::pair<std::string_view, Type>>& engine::EnumNames<Type>::Names() {
  static const std::vector<std::pair<std::string_view, Type>> names = {
      {"EnemyDeath", Type::EnemyDeath}, {"EnemyInfo", Type::EnemyInfo}, {"PlayerInfo", Type::PlayerInfo}};
  return names;
}

HERD_REGISTER_NODE(EventManagerTransformUnits);

void EventManagerTransformUnits::Describe(engine::FieldList<EventManagerTransformUnits>& f) {
  f.Field("type", &EventManagerTransformUnits::type);
}

void EventManagerTransformUnits::Define() {
  inputTrigger = &AddControlInput("inputTrigger", &EventManagerTransformUnits::Trigger);
  myValue = &AddValueInput<TransformRef>("myValue");
  outputTrigger = &AddControlOutput("outputTrigger");
  Succession(*inputTrigger, *outputTrigger);
}

engine::ControlOutput* EventManagerTransformUnits::Trigger(engine::Flow& flow) {
  engine::Event<TransformRef>* selected = nullptr;
  switch (type) {
    case Type::EnemyDeath: selected = &Pelmor::EventManager::EnemyDeath; break;
    case Type::EnemyInfo: selected = &Pelmor::EventManager::EnemyInfo; break;
    case Type::PlayerInfo: selected = &Pelmor::EventManager::PlayerInfo; break;
  }
  // The value input is read only once an event is selected, so with an unknown `type` whatever is
  // connected to "myValue" is not evaluated.
  if (selected) selected->Raise(flow.GetValue<TransformRef>(*myValue));
  return outputTrigger;
}
