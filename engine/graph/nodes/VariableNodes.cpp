/*
 * Connects graphs to the variables of the host's scene, looked up by name at each evaluation.
 * Reading wraps the stored Value in a GraphValue; writing converts the other way and checks the
 * type before anything is stored, so a failed write leaves the variable as it was.
 */
#include "engine/graph/nodes/VariableNodes.h"

#include "engine/graph/Flow.h"
#include "engine/graph/GraphHost.h"
#include "engine/graph/NodeRegistry.h"

namespace engine {

HERD_REGISTER_NODE(SetSceneVariable, NodeLabels{"Variables", "Set scene variable"});
HERD_REGISTER_NODE(GetSceneVariable, NodeLabels{"Variables", "Get scene variable"});

void SetSceneVariable::Describe(FieldList<SetSceneVariable>& f) { f.Field("name", &SetSceneVariable::name); }

void SetSceneVariable::Define() {
  if (name.empty()) Refuse("needs the setting \"name\"");
  enter = &AddControlInput("enter", &SetSceneVariable::Enter);
  exit = &AddControlOutput("exit");
  value = &AddValueInput<GraphValue>("value");
  Succession(*enter, *exit);
}

ControlOutput* SetSceneVariable::Enter(Flow& flow) {
  GraphValue given = flow.GetValue(*value);
  if (given.Empty()) throw NullReferenceError("value input 'value' has no value");
  std::optional<Value> next = given.ToVariable();
  // A GraphValue can carry types that a Value cannot, such as an object reference; those end here.
  if (!next) throw InvalidCastError("a scene variable cannot hold " + given.TypeName());
  SceneVariables& variables = Host().Variables();
  const Value& current = variables.Get(name);
  // Types are compared by variant index, and index 0 on either side skips the check. A variable
  // holding 1.5f accepts int 3 as 3.0f, but one holding int 3 rejects 2.5f, since only widening is
  // done.
  if (current.index() != 0 && next->index() != 0 && current.index() != next->index()) {
    if (std::holds_alternative<float>(current) && std::holds_alternative<int>(*next))
      next = static_cast<float>(std::get<int>(*next));
    else
      throw InvalidCastError("scene variable '" + name + "' holds " + ValueTypeName(current) + ", not " +
                             ValueTypeName(*next));
  }
  variables.Set(name, std::move(*next));
  return exit;
}

void GetSceneVariable::Describe(FieldList<GetSceneVariable>& f) { f.Field("name", &GetSceneVariable::name); }

void GetSceneVariable::Define() {
  if (name.empty()) Refuse("needs the setting \"name\"");
  value = &AddValueOutput<GraphValue>("value", [this](Flow&) { return GraphValue(Host().Variables().Get(name)); });
}

}  // namespace engine
