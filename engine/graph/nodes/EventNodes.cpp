/*
 * Starts graph flows from four sources: the host's first frame, a custom event matched by name, a
 * button click and a change of a scene variable. Define stores the port pointers that the later
 * hooks dereference, so it has to run before them. The click and variable nodes subscribe in
 * OnGraphCreate, and their listeners test a token before they use the node. Event data reaches the
 * value outputs through a callback handed to Trigger.
 */
#include "engine/graph/nodes/EventNodes.h"

#include "engine/graph/Flow.h"
#include "engine/graph/GraphHost.h"
#include "engine/graph/NodeRegistry.h"
#include "engine/ui/UiButton.h"

namespace engine {

HERD_REGISTER_NODE(StartEvent, NodeLabels{"Events", "On start", "The host's first frame"});
HERD_REGISTER_NODE(CustomEvent, NodeLabels{"Events", "Custom event", "Raised on the host's object"});
HERD_REGISTER_NODE(ButtonClickEvent, NodeLabels{"Events", "Button click"});
HERD_REGISTER_NODE(VariableChangedEvent, NodeLabels{"Events", "Scene variable changed"});

void StartEvent::Define() { trigger = &AddControlOutput("trigger"); }

void StartEvent::OnGraphStart() { Trigger(*trigger); }

void CustomEvent::Describe(FieldList<CustomEvent>& f) {
  f.Field("name", &CustomEvent::name);
  f.Field("arguments", &CustomEvent::arguments, Limit::Between(0, 16));
}

void CustomEvent::Define() {
  if (name.empty()) Refuse("needs the setting \"name\"");
  // With 16 arguments the ports run from arg0 to arg15; with 0 the node has only its trigger.
  if (arguments < 0 || arguments > 16) Refuse("\"arguments\" must be from 0 to 16, got " + std::to_string(arguments));
  trigger = &AddControlOutput("trigger");
  for (int i = 0; i < arguments; ++i) args.push_back(&AddValueOutput<GraphValue>("arg" + std::to_string(i)));
}

void CustomEvent::OnCustomEvent(const std::string& eventName, const std::vector<GraphValue>& values) {
  if (eventName != name) return;
  Trigger(*trigger, [&](Flow& flow) {
    // Loops over the ports, not the values: with three ports and two values, arg2 is set to an
    // empty GraphValue.
    for (size_t i = 0; i < args.size(); ++i) flow.SetValue(*args[i], i < values.size() ? values[i] : GraphValue());
  });
}

void ButtonClickEvent::Describe(FieldList<ButtonClickEvent>& f) { f.Field("button", &ButtonClickEvent::button); }

void ButtonClickEvent::Define() {
  if (button.empty()) Refuse("needs the setting \"button\" (an object reference of the host)");
  NeedsObject(button, [](GameObject& go) { return go.GetComponent<UiButton>() != nullptr; }, "an object with a UiButton");
  trigger = &AddControlOutput("trigger");
}

void ButtonClickEvent::OnGraphCreate() {
  GameObject* go = Host().ObjectReference(button);
  UiButton* target = go ? go->GetComponent<UiButton>() : nullptr;
  if (!target) throw NullReferenceError(Label() + ": object reference '" + button + "' names no object with a UiButton");
  // The listener holds its own copy of the token, so `alive` is read without going through `this`.
  target->OnClick.AddListener(Host(), [this, token = Token()] {
    if (token->alive) Trigger(*trigger);
  });
}

void VariableChangedEvent::Describe(FieldList<VariableChangedEvent>& f) { f.Field("name", &VariableChangedEvent::name); }

void VariableChangedEvent::Define() {
  if (name.empty()) Refuse("needs the setting \"name\"");
  trigger = &AddControlOutput("trigger");
  value = &AddValueOutput<GraphValue>("value");
}

void VariableChangedEvent::OnGraphCreate() {
  SceneVariables& variables = Host().Variables();
  variables.Changed.AddListener(Host(), [this, token = Token(), &variables](const std::string& changed) {
    if (!token->alive || changed != name) return;
    // The signal carries only the name, so the new value is fetched here before the flow starts.
    GraphValue now(variables.Get(name));
    Trigger(*trigger, [&](Flow& flow) { flow.SetValue(*value, now); });
  });
}

}  // namespace engine
