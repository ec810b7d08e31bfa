/*
 * Turns a firing of the node into a raise of one of two static bool events, picked by a field that
 * is described for saving. The raise comes before the output port is handed back.
 */
#include "graphnodes/EventManagerBoolUnits.h"

#include "engine/graph/Flow.h"
#include "engine/graph/NodeRegistry.h"
#include "toolkit/EventManager.h"

using Type = EventManagerBoolUnits::EventManagerType;

const std::vector<std::pair<std::string_view, Type>>& engine::EnumNames<Type>::Names() {
  // Built once, at the first call, so the returned reference stays valid. A new enumerator needs a
  // pair here and a case in Trigger.
  static const std::vector<std::pair<std::string_view, Type>> names = {{"GameType", Type::GameType},
                                                                       {"PlayerDeath", Type::PlayerDeath}};
  return names;
}

HERD_REGISTER_NODE(EventManagerBoolUnits);

void EventManagerBoolUnits::Describe(engine::FieldList<EventManagerBoolUnits>& f) {
  f.Field("type", &EventManagerBoolUnits::type);
}

void EventManagerBoolUnits::Define() {
  inputTrigger = &AddControlInput("inputTrigger", &EventManagerBoolUnits::Trigger);
  myValue = &AddValueInput<bool>("myValue", true);
  outputTrigger = &AddControlOutput("outputTrigger");
  Succession(*inputTrigger, *outputTrigger);
}

engine::ControlOutput* EventManagerBoolUnits::Trigger(engine::Flow& flow) {
  // Stays null when no case matches, as with a type of 2; myValue is then not read either.
  engine::Event<bool>* selected = nullptr;
  switch (type) {
    case Type::GameType: selected = &Pelmor::EventManager::GameType; break;
    case Type::PlayerDeath: selected = &Pelmor::EventManager::PlayerDeath; break;
  }
  if (selected) selected->Raise(flow.GetValue<bool>(*myValue));
  return outputTrigger;
}
