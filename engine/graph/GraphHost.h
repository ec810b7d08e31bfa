#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Registry.h"
#include "engine/Variables.h"
#include "engine/graph/GraphAsset.h"
#include "engine/graph/GraphValue.h"

namespace engine {

class Flow;

/// Runs a node graph on its scene object. Fields: "graph" (content path of the graph file) and
/// "objects" (names for objects of the same file that the graph refers to: {"Panel":
/// "Canvas/Panel"}). The graph is read and checked when the field is read, and its named
/// references are checked against "objects" once the file is built, so a bad graph stops the
/// scene load with one error line.
///
/// Flows start at the graph's event nodes: on the host's first frame, on a custom event raised
/// on its object, on a button click, on a change of a scene variable. Events that arrive while
/// the host is inactive or disabled start nothing. Flows that wait are routines of this host: they
/// stop when it is destroyed or its object is deactivated.
class GraphHost : public Component {
 public:
  /// The object reference name that stands for the host's own object.
  static constexpr const char* SelfReference = "self";

  static void Describe(FieldList<GraphHost>& fields);

  /// Raises a custom event on every GraphHost of `target`; event nodes of that name start
  /// flows with `args` as their argument values.
  static void RaiseCustomEvent(GameObject& target, const std::string& name, std::vector<Value> args = {});
  void RaiseCustomEvent(const std::string& name, std::vector<Value> args = {});
  /// The same with graph values (references to scene objects, lists, ...).
  void RaiseCustomEventValues(const std::string& name, std::vector<GraphValue> args);

  /// Loads a graph for a host made by code (the object references should be set first). Throws
  /// ContentError; a created host replaces its running graph at once, stopping its waiting
  /// flows. Not to be called from one of the host's own flows.
  void Graph(const std::string& contentPath);
  const std::string& GraphPath() const { return graphPath_; }
  const GraphAsset* Asset() const { return asset_.get(); }
  /// The running graph (built when the host is created), or nullptr.
  GraphInstance* Instance() const { return instance_.get(); }

  void SetObjectReference(const std::string& name, GameObject* object);
  /// The object a reference name stands for ("self": this object), or nullptr.
  GameObject* ObjectReference(std::string_view name) const;
  std::vector<std::string> ObjectReferenceNames() const;

  /// The scene variables the graph reads and writes: those of the host's scene (of the active
  /// scene for a host kept across loads).
  SceneVariables& Variables() const;

  /// Starts a flow at `output` of one of this host's nodes. Does nothing while the host is
  /// inactive or disabled.
  void StartFlow(const ControlOutput& output, const std::function<void(Flow&)>& prepare = {});
  /// Runs a flow that reached a routine input as a routine of this host.
  void ContinueAsRoutine(std::shared_ptr<Flow> flow, ControlInput& input);
  /// Logs an exception escaping a flow as one line naming the graph and the node.
  void ReportFlowError(const Flow& flow, const char* what) const;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  struct Reference {
    Ref<GameObject> object;
    std::string path;
  };
  void Build();
  void CheckReferences() const;
  /// The graph's scene variable getters and setters against the types the host's scene gives
  /// those variables: a graph file does not know its scene, so a link of the wrong type is found
  /// where the two meet, when the scene loads. Throws ContentError naming the graph, the node
  /// and the port. An undeclared variable, and a custom event's arguments, stay unchecked until
  /// play (a value of the wrong type there is an error line naming the node).
  void CheckVariableTypes() const;

  std::string graphPath_;
  std::shared_ptr<const GraphAsset> asset_;
  std::map<std::string, Reference, std::less<>> references_;
  std::unique_ptr<GraphInstance> instance_;
  bool checkQueued_ = false;
};

}  // namespace engine
