#pragma once
#include "engine/graph/GraphNode.h"

/// The ports both event-hub nodes share: "inputTrigger" raises the selected event with
/// "myValue" and the flow goes on through "outputTrigger". Derived nodes create the ports in
/// their Define; until then they are null.
class EventHubUnit : public engine::GraphNode {
 public:
  engine::ControlInput* inputTrigger = nullptr;
  engine::ValueInput* myValue = nullptr;
  engine::ControlOutput* outputTrigger = nullptr;
};
