#pragma once
#include <string>
#include <vector>

#include "engine/graph/GraphNode.h"

namespace engine {

struct Operation;

/// Shows or hides an object. Ports: "enter" (control input), "exit" (control output),
/// "target" (GameObject value input; no default: connect it or name a host reference),
/// "active" (bool value input, default true).
class SetObjectActive : public GraphNode {
 public:
  ControlInput* enter = nullptr;
  ControlOutput* exit = nullptr;
  ValueInput* target = nullptr;
  ValueInput* active = nullptr;

 protected:
  void Define() override;

 private:
  ControlOutput* Enter(Flow& flow);
};

/// One of the host's object references as a value. Settings: "name" (checked at load; "self"
/// is the host's own object). Ports: "value" (GameObject value output).
class ObjectLiteral : public GraphNode {
 public:
  std::string name;
  ValueOutput* value = nullptr;

  static void Describe(FieldList<ObjectLiteral>& fields);

 protected:
  void Define() override;
};

/// Calls a registered public operation of a component (HERD_REGISTER_OPERATION). Settings:
/// "component" (its registered type name), "operation". Ports: "enter" (control input), "exit"
/// (control output); for a member operation "target" (GameObject value input: the object whose
/// component is called; unconnected and without default, the first active and enabled
/// component of that type); one value input per argument (keys as registered, "arg0" ...,
/// defaulting to the type's zero value); "result" (value output) for operations that return.
class CallOperation : public GraphNode {
 public:
  std::string component;
  std::string operation;

  ControlInput* enter = nullptr;
  ControlOutput* exit = nullptr;
  ValueInput* target = nullptr;
  std::vector<ValueInput*> arguments;
  ValueOutput* result = nullptr;

  static void Describe(FieldList<CallOperation>& fields);

 protected:
  void Define() override;

 private:
  ControlOutput* Enter(Flow& flow);
  const Operation* op_ = nullptr;
};

/// Sets the text of a UiText. Ports: "enter" (control input), "exit" (control output),
/// "target" (UiText value input: an object with a UiText), "text" (value input of any type,
/// shown as GraphValue::ToText gives it; default "").
class SetText : public GraphNode {
 public:
  ControlInput* enter = nullptr;
  ControlOutput* exit = nullptr;
  ValueInput* target = nullptr;
  ValueInput* text = nullptr;

 protected:
  void Define() override;

 private:
  ControlOutput* Enter(Flow& flow);
};

}  // namespace engine
