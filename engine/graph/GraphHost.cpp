/*
 * Takes a graph from component fields or from code to running nodes, and starts flows in it. Field
 * reading fills in the asset and the reference paths, then queues one fixup that resolves the
 * paths and runs both checks once the scene file is built. Build turns the asset into a
 * GraphInstance, either at creation or when code swaps the graph, and the create, first-frame and
 * custom-event hooks then walk that instance's nodes. Node hooks can run arbitrary graph logic, so
 * the event loops retest the host or the instance between calls. Flows run at once until they end
 * or reach an input that may wait.
 */
#include "engine/graph/GraphHost.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/Application.h"
#include "engine/Lifecycle.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/graph/Flow.h"
#include "engine/graph/NodeRegistry.h"

namespace engine {

HERD_REGISTER_COMPONENT(GraphHost);

void GraphHost::Describe(FieldList<GraphHost>& fields) {
  // Names used by the graph are checked once the whole file is built (references resolve then),
  // whichever of the two fields comes first.
  auto queueCheck = [](GraphHost& host, LoadContext& ctx) {
    // Both fields call this, so the flag keeps a host that has both from queuing the fixup twice.
    if (host.checkQueued_) return;
    host.checkQueued_ = true;
    GraphHost* self = &host;
    LoadContext* context = &ctx;
    // The place of the host's fields in the file ("$....fields"), for the error lines.
    const std::string fieldsPlace = ctx.Where().substr(0, ctx.Where().rfind('.'));
    // The fixup holds plain pointers to the host and the load context, so both must still exist
    // when the fixups run. The place is copied because the context has moved on by then:
    // "$.a.fields.graph" is stored as "$.a.fields".
    ctx.fixups.push_back([self, context, fieldsPlace] {
      for (auto& [name, reference] : self->references_) {
        // An empty path is a null entry or a reference set by code; its object is left as it is.
        if (reference.path.empty()) continue;
        void* found = detail::ResolveRef(*context, reference.path, fieldsPlace + ".objects." + name,
                                         [](GameObject& go) -> void* { return &go; }, typeid(GameObject).name());
        reference.object = static_cast<GameObject*>(found);
      }
      try {
        self->CheckReferences();
        self->CheckVariableTypes();
      } catch (const ContentError& e) {
        throw ContentError(context->File() + ": " + fieldsPlace + ".graph: " + e.what());
      }
    });
  };
  fields.Custom("graph", [queueCheck](GraphHost& host, const Json& j, LoadContext& ctx) {
    // A null graph queues no check itself. If "objects" queues one, its paths are still resolved
    // and both checks return early for want of an asset.
    if (j.is_null()) {
      host.graphPath_.clear();
      host.asset_.reset();
      return;
    }
    if (!j.is_string()) detail::FailType(j, ctx, "a graph path string or null");
    host.graphPath_ = j.get<std::string>();
    try {
      host.asset_ = GraphAsset::Load(host.graphPath_);
    } catch (const ContentError& e) {
      ctx.Fail(std::string("cannot load graph: ") + e.what());
    }
    queueCheck(host, ctx);
  });
  fields.Custom("objects", [queueCheck](GraphHost& host, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) detail::FailType(j, ctx, "an object of reference names and object paths");
    host.references_.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
      auto guard = ctx.Key(it.key());
      // ObjectReference answers this name before it looks in the map, so an entry under it could
      // never be reached.
      if (it.key() == SelfReference) ctx.Fail(std::string("'") + SelfReference + "' always names the host's own object");
      if (it->is_null()) {
        // The name stays known but has no object: it satisfies a need without a check and fails
        // one that has a check.
        host.references_[it.key()] = {};
        continue;
      }
      if (!it->is_string()) detail::FailType(*it, ctx, "an object path string or null");
      // Just the path is stored here; the object stays null until the fixup resolves it.
      host.references_[it.key()] = {nullptr, it->get<std::string>()};
    }
    queueCheck(host, ctx);
  });
}

void GraphHost::CheckReferences() const {
  if (!asset_) return;
  for (const auto& need : asset_->ObjectNeeds()) {
    auto it = references_.find(need.name);
    if (it == references_.end()) {
      std::string names;
      for (const auto& [name, reference] : references_) names += (names.empty() ? "" : ", ") + name;
      throw ContentError(need.where + ": no object reference '" + need.name + "' on this GraphHost (it has " +
                         (names.empty() ? std::string("none") : names) + ")");
    }
    GameObject* object = it->second.object.Get();
    // A need without a check accepts an empty reference. With one, an empty reference and an
    // object of the wrong kind both fail, with different wording.
    if (need.check && (!object || !need.check(*object)))
      throw ContentError(need.where + ": object reference '" + need.name + "' " +
                         (object ? "('" + object->Name() + "') is not " : "is empty, expected ") + need.expected);
  }
}

namespace {
/// The port type of a declared scene variable's value; null for an undeclared one.
const PortType* PortTypeOfValue(const Value& value) {
  // The cases follow the order of the alternatives in Value. Callers dereference the result after
  // ruling out index 0, so an alternative that a scene variable can hold needs its case here.
  switch (value.index()) {
    case 1: return &PortTypeOf<bool>();
    case 2: return &PortTypeOf<int>();
    case 3: return &PortTypeOf<float>();
    case 4: return &PortTypeOf<std::string>();
    case 5: return &PortTypeOf<glm::vec3>();
  }
  return nullptr;
}
}  // namespace

void GraphHost::CheckVariableTypes() const {
  if (!asset_) return;
  Scene& scene = gameObject().scene();
  const auto& nodes = asset_->Nodes();
  // The variable a getter or setter node names, when the scene declares it.
  auto variable = [&](size_t node, std::string_view type) -> std::optional<std::pair<std::string, const Value*>> {
    const GraphAsset::NodeDesc& d = nodes[node];
    if (!d.type || d.type->name != type || !d.settings.is_object()) return std::nullopt;
    const auto name = d.settings.find("name");
    if (name == d.settings.end() || !name->is_string()) return std::nullopt;
    const Value& value = scene.Variables().Get(name->get<std::string>());
    if (value.index() == 0) return std::nullopt;
    return std::make_pair(name->get<std::string>(), &value);
  };
  auto label = [&](size_t node) { return "node '" + nodes[node].id + "' (" + nodes[node].type->name + ")"; };
  auto declared = [&](const std::pair<std::string, const Value*>& v) {
    return "scene variable '" + v.first + "', a " + ValueTypeName(*v.second) + " in this scene";
  };
  std::set<size_t> fedSetters;
  const auto& links = asset_->ValueLinks();
  for (size_t i = 0; i < links.size(); ++i) {
    const GraphAsset::Link& link = links[i];
    const std::string place = asset_->File() + ": $.values[" + std::to_string(i) + "]: ";
    // The type the scene declares stands in for the getter's own port type, which does not depend
    // on the scene.
    if (const auto got = variable(link.fromNode, "GetSceneVariable"); got && link.toType) {
      const PortType& type = *PortTypeOfValue(*got->second);
      if (!CanConnect(type, *link.toType))
        throw ContentError(place + "cannot connect " + label(link.fromNode) + " output '" + link.fromPort + "' (" +
                           declared(*got) + ") to " + label(link.toNode) + " input '" + link.toPort + "' (" +
                           link.toType->name + ")");
    }
    if (const auto set = variable(link.toNode, "SetSceneVariable"); set && link.toPort == "value") {
      // Noted whatever the link's type, because a connected input pulls from its source and its
      // default is not read.
      fedSetters.insert(link.toNode);
      const PortType& type = *PortTypeOfValue(*set->second);
      // The type behind an Any output is known only in play, so such a link passes here.
      if (link.fromType && link.fromType->kind != PortKind::Any && !CanConnect(*link.fromType, type))
        throw ContentError(place + "cannot connect " + label(link.fromNode) + " output '" + link.fromPort + "' (" +
                           link.fromType->name + ") to " + label(link.toNode) + " input '" + link.toPort + "' (" +
                           declared(*set) + ")");
    }
  }
  // A setter's written default, when nothing feeds it: an int may go into a float, as in play.
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto set = variable(i, "SetSceneVariable");
    const auto given = nodes[i].defaults.find("value");
    if (!set || fedSetters.count(i) || given == nodes[i].defaults.end()) continue;
    const std::optional<Value> literal = given->second.literal.ToVariable();
    // Equal indexes mean equal types. An int literal 3 for a float variable compares 2 with 3 and
    // is let through by the next line; a float literal 2.5 for an int variable compares 3 with 2
    // and throws.
    if (!literal || literal->index() == 0 || literal->index() == set->second->index()) continue;
    if (std::holds_alternative<int>(*literal) && std::holds_alternative<float>(*set->second)) continue;
    throw ContentError(asset_->File() + ": $.nodes[" + std::to_string(i) + "].defaults.value: " + label(i) + ": " +
                       declared(*set) + ", expected a default of that type, got a " + ValueTypeName(*literal));
  }
}

void GraphHost::Graph(const std::string& contentPath) {
  auto asset = GraphAsset::Load(contentPath);
  // After the swap the local holds the old asset. If the check throws, swapping back leaves the
  // host with its former graph and path, and the running instance has not been touched.
  std::swap(asset_, asset);
  try {
    CheckReferences();
  } catch (...) {
    std::swap(asset_, asset);
    throw;
  }
  graphPath_ = contentPath;
  // A host not yet created is built later by OnCreate.
  if (Lifecycle::Created(*this)) Build();
}

void GraphHost::SetObjectReference(const std::string& name, GameObject* object) {
  // Replaces the whole entry, including any path, so a fixup still to run will not overwrite this
  // object.
  references_[name] = {object, {}};
}

GameObject* GraphHost::ObjectReference(std::string_view name) const {
  if (name == SelfReference) return &gameObject();
  auto it = references_.find(name);
  // An unknown name and an empty reference both give nullptr.
  return it == references_.end() ? nullptr : it->second.object.Get();
}

std::vector<std::string> GraphHost::ObjectReferenceNames() const {
  std::vector<std::string> names;
  for (const auto& [name, reference] : references_) names.push_back(name);
  return names;
}

SceneVariables& GraphHost::Variables() const {
  Application& app = Application::Current();
  Scene& scene = gameObject().scene();
  // The active scene is looked up at each call, so a persistent host follows scene changes; a kept
  // reference would not.
  return &scene == &app.PersistentScene() ? app.ActiveScene().Variables() : scene.Variables();
}

void GraphHost::OnCreate() {
  if (asset_ && !instance_) Build();
}

// Needs asset_ to be set, which both callers ensure.
void GraphHost::Build() {
  // Waiting flows hold nodes of the graph being replaced.
  if (instance_) StopAllRoutines();
  // The old nodes go before the new ones are built. If building throws, the host is left without
  // an instance.
  instance_.reset();
  auto instance = std::make_unique<GraphInstance>(asset_, *this);
  instance_ = std::move(instance);
  // Runs after instance_ is assigned, so a node's create hook can already find its graph through
  // the host.
  for (size_t i = 0; instance_ && i < instance_->Nodes().size(); ++i) instance_->Nodes()[i]->OnGraphCreate();
}

void GraphHost::OnFirstFrame() {
  GraphInstance* instance = instance_.get();
  for (size_t i = 0; instance && instance == instance_.get() && i < instance->Nodes().size(); ++i)
    instance->Nodes()[i]->OnGraphStart();
}

void GraphHost::RaiseCustomEvent(GameObject& target, const std::string& name, std::vector<Value> args) {
  // The hosts are gathered as Refs first, since an event handler may destroy a host or change the
  // target's components during the loop.
  std::vector<Ref<GraphHost>> hosts;
  for (GraphHost* host : target.GetComponents<GraphHost>()) hosts.emplace_back(host);
  for (auto& host : hosts)
    if (host) host->RaiseCustomEvent(name, args);
}

void GraphHost::RaiseCustomEvent(const std::string& name, std::vector<Value> args) {
  std::vector<GraphValue> values(args.begin(), args.end());
  RaiseCustomEventValues(name, std::move(values));
}

void GraphHost::RaiseCustomEventValues(const std::string& name, std::vector<GraphValue> args) {
  GraphInstance* instance = instance_.get();
  if (!instance || !ActiveAndEnabled()) return;
  // A handler may destroy this host. The loop tests self before it reads instance_, as that member
  // would be gone with the host; the order of the conditions matters.
  Ref<GraphHost> self(this);
  for (size_t i = 0; self && instance == instance_.get() && i < instance->Nodes().size(); ++i)
    instance->Nodes()[i]->OnCustomEvent(name, args);
}

void GraphHost::StartFlow(const ControlOutput& output, const std::function<void(Flow&)>& prepare) {
  if (!Alive() || !instance_ || !ActiveAndEnabled()) return;
  auto flow = std::make_shared<Flow>(*this);
  // Set before prepare runs, so that an error thrown there is reported under the node that starts
  // the flow.
  flow->Current(&output.Node());
  try {
    if (prepare) prepare(*flow);
    // A null result means the flow has ended within this call. Otherwise it names the routine
    // input reached, and ownership of the flow passes to the routine.
    if (ControlInput* waitAt = flow->RunPlain(&output)) ContinueAsRoutine(std::move(flow), *waitAt);
  } catch (const std::exception& e) {
    ReportFlowError(*flow, e.what());
  }
}

void GraphHost::ReportFlowError(const Flow& flow, const char* what) const {
  const GraphNode* node = flow.CurrentNode();
  Log::Error((asset_ ? asset_->File() : std::string("graph")) + ": " + (node ? node->Label() : std::string("flow")) +
             ": " + what);
}

}  // namespace engine
