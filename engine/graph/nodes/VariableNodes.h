#pragma once
#include <string>

#include "engine/graph/GraphNode.h"

namespace engine {

/// Writes the scene variable `name` (of the host's scene). Settings: "name". Ports: "enter"
/// (control input), "exit" (control output), "value" (value input of any type a scene variable
/// can hold; default nothing). A declared variable keeps its type: writing another type fails
/// (an int is widened for a float variable), and so does writing nothing.
class SetSceneVariable : public GraphNode {
 public:
  std::string name;
  ControlInput* enter = nullptr;
  ControlOutput* exit = nullptr;
  ValueInput* value = nullptr;

  static void Describe(FieldList<SetSceneVariable>& fields);

 protected:
  void Define() override;

 private:
  ControlOutput* Enter(Flow& flow);
};

/// Reads the scene variable `name`; an undeclared one reads as nothing. Settings: "name".
/// Ports: "value" (value output).
class GetSceneVariable : public GraphNode {
 public:
  std::string name;
  ValueOutput* value = nullptr;

  static void Describe(FieldList<GetSceneVariable>& fields);

 protected:
  void Define() override;
};

}  // namespace engine
