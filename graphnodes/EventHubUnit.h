#pragma once
#include "engine/graph/GraphNode.h"

/// The ports both event-hub nodes share: "inputTrigger" raises the selected event with
/// "myValue" and the flow goes on through "outputTrigger". Derived nodes create the ports in
/// their Define.
class EventHubUnit : public engine::GraphNode {
 public:
  engine::ControlInput* inputTrigger() const { return inputTrigger_; }
  void inputTrigger(engine::ControlInput* port) { inputTrigger_ = port; }
  engine::ControlOutput* outputTrigger() const { return outputTrigger_; }
  void outputTrigger(engine::ControlOutput* port) { outputTrigger_ = port; }
  engine::ValueInput* myValue = nullptr;

 protected:
  engine::ControlInput* inputTrigger_ = nullptr;
  engine::ControlOutput* outputTrigger_ = nullptr;
};
