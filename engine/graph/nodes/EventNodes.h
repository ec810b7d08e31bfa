#pragma once
#include <string>
#include <vector>

#include "engine/graph/GraphNode.h"

namespace engine {

/// Starts a flow on the host's first frame. Ports: "trigger" (control output).
class StartEvent : public GraphNode {
 public:
  ControlOutput* trigger = nullptr;

 protected:
  void Define() override;
  void OnGraphStart() override;
};

/// Starts a flow when a custom event of its `name` is raised on the host
/// (GraphHost::RaiseCustomEvent). Settings: "name", "arguments" (how many, 0..16). Ports:
/// "trigger" (control output), "arg0" ... (value outputs of any type: the event's arguments;
/// missing ones read as nothing, extra ones are dropped).
class CustomEvent : public GraphNode {
 public:
  std::string name;
  int arguments = 0;

  ControlOutput* trigger = nullptr;
  std::vector<ValueOutput*> args;

  static void Describe(FieldList<CustomEvent>& fields);

 protected:
  void Define() override;
  void OnCustomEvent(const std::string& eventName, const std::vector<GraphValue>& values) override;
};

/// Starts a flow on every click of a UiButton. Settings: "button" (the host's object reference
/// of the button's object; checked at load). Ports: "trigger" (control output).
class ButtonClickEvent : public GraphNode {
 public:
  std::string button;
  ControlOutput* trigger = nullptr;

  static void Describe(FieldList<ButtonClickEvent>& fields);

 protected:
  void Define() override;
  void OnGraphCreate() override;
};

/// Starts a flow each time the scene variable `name` changes value. Settings: "name". Ports:
/// "trigger" (control output), "value" (value output: the new value).
class VariableChangedEvent : public GraphNode {
 public:
  std::string name;
  ControlOutput* trigger = nullptr;
  ValueOutput* value = nullptr;

  static void Describe(FieldList<VariableChangedEvent>& fields);

 protected:
  void Define() override;
  void OnGraphCreate() override;
};

}  // namespace engine
