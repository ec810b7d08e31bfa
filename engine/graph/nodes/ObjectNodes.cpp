/*
 * Lets a graph act on objects and interface text, and call registered component operations. Define
 * checks the settings and creates the ports; Enter later reads its inputs through the Flow, does
 * the work and returns the control output to continue on. Define has to come first, because Enter
 * dereferences the port pointers it fills. Unusable settings go to Refuse in Define, while a
 * target that turns out null in Enter throws NullReferenceError.
 */
#include "engine/graph/nodes/ObjectNodes.h"

#include "engine/graph/Flow.h"
#include "engine/graph/GraphHost.h"
#include "engine/graph/NodeRegistry.h"
#include "engine/graph/Operations.h"
#include "engine/ui/UiText.h"

namespace engine {

HERD_REGISTER_NODE(SetObjectActive, NodeLabels{"Objects", "Set active", "Show or hide an object"});
HERD_REGISTER_NODE(ObjectLiteral, NodeLabels{"Objects", "Object", "An object reference of the host"});
HERD_REGISTER_NODE(CallOperation, NodeLabels{"Objects", "Call operation", "A component's public operation"});
HERD_REGISTER_NODE(SetText, NodeLabels{"Interface", "Set text"});

void SetObjectActive::Define() {
  enter = &AddControlInput("enter", &SetObjectActive::Enter);
  exit = &AddControlOutput("exit");
  target = &AddValueInput<Ref<GameObject>>("target");
  active = &AddValueInput<bool>("active", true);
  Succession(*enter, *exit);
}

ControlOutput* SetObjectActive::Enter(Flow& flow) {
  Ref<GameObject> object = flow.GetValue<Ref<GameObject>>(*target);
  const bool show = flow.GetValue<bool>(*active);
  if (!object) throw NullReferenceError("value input 'target' names no object");
  object->SetActive(show);
  return exit;
}

void ObjectLiteral::Describe(FieldList<ObjectLiteral>& f) { f.Field("name", &ObjectLiteral::name); }

void ObjectLiteral::Define() {
  if (name.empty()) Refuse("needs the setting \"name\" (an object reference of the host)");
  NeedsObject(name);
  value = &AddValueOutput<Ref<GameObject>>("value", [this](Flow&) { return Ref<GameObject>(Host().ObjectReference(name)); });
}

void CallOperation::Describe(FieldList<CallOperation>& f) {
  f.Field("component", &CallOperation::component);
  f.Field("operation", &CallOperation::operation);
}

void CallOperation::Define() {
  if (component.empty() || operation.empty()) Refuse("needs the settings \"component\" and \"operation\"");
  op_ = OperationRegistry::Find(component, operation);
  // The code after this block dereferences op_, so it relies on Refuse not returning. The message
  // lists what the component does have: operations Open and Close give "(it has Open, Close)".
  if (!op_) {
    std::string known;
    for (const Operation* o : OperationRegistry::Of(component)) known += (known.empty() ? "" : ", ") + o->name;
    Refuse("no operation '" + operation + "' registered for component '" + component + "'" +
           (known.empty() ? std::string(" (it has none)") : " (it has " + known + ")"));
  }
  enter = &AddControlInput("enter", &CallOperation::Enter);
  exit = &AddControlOutput("exit");
  // For a static operation target stays null, which is how Enter knows to pass a null self.
  if (!op_->isStatic) target = &AddValueInput<Ref<GameObject>>("target");
  // Ports are added in parameter order, and Enter hands the values to invoke in that same order.
  for (size_t i = 0; i < op_->parameterNames.size(); ++i)
    arguments.push_back(&AddValueInput(op_->parameterNames[i], *op_->parameterTypes[i], op_->parameterDefaults[i]));
  // No compute function is given: the value exists only once Enter has stored it in the flow.
  if (op_->resultType) result = &AddValueOutput("result", *op_->resultType, nullptr);
  Succession(*enter, *exit);
}

ControlOutput* CallOperation::Enter(Flow& flow) {
  Component* self = nullptr;
  if (target) {
    // Only a target with neither source nor default falls back to the first component found. A
    // connected one that yields null is an error, so a broken reference cannot silently call some
    // other object.
    if (target->Source() || target->HasDefault()) {
      Ref<GameObject> object = flow.GetValue<Ref<GameObject>>(*target);
      if (!object) throw NullReferenceError("value input 'target' names no object");
      self = op_->findOn(*object);
      if (!self) throw NullReferenceError("object '" + object->Name() + "' has no " + component);
    } else {
      self = op_->findFirst();
      if (!self) throw NullReferenceError("no active " + component + " to call " + operation + " on");
    }
  }
  std::vector<GraphValue> values;
  values.reserve(arguments.size());
  // Arguments are evaluated after the target is resolved, so a missing target throws before any of
  // them is computed.
  for (ValueInput* argument : arguments) values.push_back(flow.GetValue(*argument));
  GraphValue returned = op_->invoke(self, values);
  if (result) flow.SetValue(*result, std::move(returned));
  return exit;
}

void SetText::Define() {
  enter = &AddControlInput("enter", &SetText::Enter);
  exit = &AddControlOutput("exit");
  target = &AddValueInput<Ref<UiText>>("target");
  text = &AddValueInput<GraphValue>("text", std::string());
  Succession(*enter, *exit);
}

ControlOutput* SetText::Enter(Flow& flow) {
  Ref<UiText> label = flow.GetValue<Ref<UiText>>(*target);
  // The text is evaluated before the label is checked, so its source runs even when the target is
  // null.
  std::string shown = flow.GetValue(*text).ToText();
  if (!label) throw NullReferenceError("value input 'target' names no object");
  label->Text(std::move(shown));
  return exit;
}

}  // namespace engine
