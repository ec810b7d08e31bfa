/*
 * Turns a controller's JSON into a checked graph that animators run by index. Each record is read
 * through a field list, then passed to a Keep function that checks it against its siblings and
 * stores it. KeepLayer comes last for a layer: with its states known, it resolves the names in
 * transitions and conditions to indexes. Animator uses those indexes without checking them, so
 * whatever it relies on has to be enforced here. Load reads a file through the asset cache, and
 * the codec at the end lets a field refer to a controller by path.
 */
#include "engine/AnimatorController.h"

#include <nlohmann/json.hpp>

#include "engine/Animator.h"
#include "engine/AssetCache.h"

namespace engine {
namespace {

/// The formats' records list their expected keys sorted in errors.
RecordForm Sorted(std::string expected) { return {std::move(expected), "", true}; }

// Refusing empty names leaves the empty string free to mean "not given", which the checks on
// clipName, triggerName, defaultStateName and the layer's name rely on.
void ReadName(std::string& name, const Json& j, LoadContext& ctx) {
  FieldCodec<std::string>::Read(j, name, ctx);
  if (name.empty()) ctx.Fail("expected a non-empty name");
}
template <class T>
typename FieldList<T>::Reader Name(std::string T::*member) {
  // The reader captures the member pointer, so one helper serves the string fields of every record
  // type here.
  return [member](T& o, const Json& j, LoadContext& ctx) { ReadName(o.*member, j, ctx); };
}
/// A number that must pass `ok`; `what` completes "expected ..." otherwise.
template <class T>
typename FieldList<T>::Reader Checked(float T::*member, bool (*ok)(float), const char* what) {
  return [=](T& o, const Json& j, LoadContext& ctx) {
    FieldCodec<float>::Read(j, o.*member, ctx);
    // The value is checked after it is stored. A NaN fails too, since its comparisons are false.
    if (!ok(o.*member)) ctx.Fail(std::string("expected ") + what);
  };
}
bool Positive(float v) { return v > 0; }

FieldList<AnimatorParameter> ParameterFields() {
  FieldList<AnimatorParameter> f;
  f.Form(Sorted("a parameter {\"name\", \"type\"}"));
  f.Custom("name", Name(&AnimatorParameter::name)).Required();
  f.Custom("type", [](AnimatorParameter& p, const Json& j, LoadContext& ctx) {
    // JSON of another kind, such as a number, simply compares unequal and ends in the type error
    // below.
    if (j == "trigger") p.type = AnimatorParameterType::Trigger;
    else if (j == "int") p.type = AnimatorParameterType::Integer;
    else detail::FailType(j, ctx, "\"trigger\" or \"int\"");
  }).Required();
  f.Custom("default", [](AnimatorParameter& p, const Json& j, LoadContext& ctx) {
    // Looks at the type already read, so "default" has to stay after "type" in this list.
    if (p.type == AnimatorParameterType::Trigger) ctx.Fail("a trigger has no default value");
    FieldCodec<int>::Read(j, p.defaultValue, ctx);
  });
  return f;
}

FieldList<AnimatorState> StateFields() {
  FieldList<AnimatorState> f;
  f.Form(Sorted("a state {\"name\", \"clip\", \"length\"}"));
  f.Custom("name", [](AnimatorState& s, const Json& j, LoadContext& ctx) {
    ReadName(s.name, j, ctx);
    // KeepLayer reads "*" in "from" as any state, so a state of that name could not be told apart.
    if (s.name == "*") ctx.Fail("\"*\" is reserved for transitions from any state");
  }).Required();
  f.Custom("clip", Name(&AnimatorState::clipName));
  // Animator divides by the length, and by the speed when it carries time over, so neither may be
  // 0.
  f.Custom("length", Checked(&AnimatorState::length, Positive, "a length above 0 seconds")).Required();
  f.Field("loop", &AnimatorState::loop);
  f.Custom("speed", Checked(&AnimatorState::speed, Positive, "a speed above 0"));
  return f;
}

void KeepState(AnimatorLayer& layer, AnimatorState&& state, const Json&, LoadContext& ctx) {
  for (const auto& other : layer.states)
    if (other.name == state.name) {
      // The key is held only to mark where in the file the error lies while Fail runs.
      auto key = ctx.Key("name");
      ctx.Fail("state '" + state.name + "' is declared twice in this layer");
    }
  // Remembered before the name is filled in, so that an error points at the key actually written.
  // A state "Walk" without a "clip" plays the clip "Walk".
  const bool named = !state.clipName.empty();
  if (!named) state.clipName = state.name;
  const ClipFunction* clip = AnimationClips::Find(state.clipName);
  if (!clip) {
    auto key = ctx.Key(named ? "clip" : "name");
    std::string known;
    for (const auto& n : AnimationClips::Names()) known += (known.empty() ? "" : ", ") + n;
    // The code after this relies on Fail not returning: `clip` is null here and is dereferenced
    // below.
    ctx.Fail("unknown clip '" + state.clipName + "' (expected one of " + known + ")");
  }
  // The state keeps its own copy of the function, so registering another clip under this name
  // later does not change it.
  state.clip = *clip;
  layer.states.push_back(std::move(state));
}

FieldList<AnimatorCondition> ConditionFields() {
  FieldList<AnimatorCondition> f;
  f.Form(Sorted("a condition {\"parameter\", \"mode\", \"value\"}"));
  f.Custom("parameter", Name(&AnimatorCondition::parameterName)).Required();
  f.Custom("mode", [](AnimatorCondition& c, const Json& j, LoadContext& ctx) {
    static const std::pair<const char*, AnimatorConditionMode> modes[] = {
        {"Equals", AnimatorConditionMode::Equals},
        {"NotEquals", AnimatorConditionMode::NotEquals},
        {"Greater", AnimatorConditionMode::Greater},
        {"Less", AnimatorConditionMode::Less}};
    // The match is exact, so "equals" in lower case is refused.
    for (const auto& [name, mode] : modes)
      if (j == name) {
        c.mode = mode;
        return;
      }
    detail::FailType(j, ctx, "one of \"Equals\", \"NotEquals\", \"Greater\", \"Less\"");
  }).Required();
  f.Field("value", &AnimatorCondition::value).Required();
  return f;
}

FieldList<AnimatorTransition> TransitionFields() {
  FieldList<AnimatorTransition> f;
  f.Form(Sorted("a transition {\"from\", \"to\", ...}"));
  f.Custom("from", Name(&AnimatorTransition::fromName)).Required();
  f.Custom("to", Name(&AnimatorTransition::toName)).Required();
  f.Custom("trigger", Name(&AnimatorTransition::triggerName));
  f.Custom("atEnd", [](AnimatorTransition& t, const Json& j, LoadContext& ctx) {
    FieldCodec<bool>::Read(j, t.atEnd, ctx);
    // Needs "from" to have been read already, so keep "atEnd" after it in this list.
    if (t.atEnd && t.fromName == "*") ctx.Fail("a transition from any state cannot wait for the end of a state");
  });
  f.Records("conditions", &AnimatorTransition::conditions, ConditionFields(), "an array of conditions");
  return f;
}

void KeepTransition(AnimatorLayer& layer, AnimatorTransition&& t, const Json&, LoadContext& ctx) {
  // With none of the three, nothing would hold the transition back, and it would fire in the first
  // frame its state is current.
  if (t.triggerName.empty() && !t.atEnd && t.conditions.empty())
    ctx.Fail("a transition needs a \"trigger\", \"atEnd\": true or \"conditions\"");
  layer.transitions.push_back(std::move(t));
}

FieldList<AnimatorLayer> LayerFields() {
  FieldList<AnimatorLayer> f;
  f.Form(Sorted("a layer {\"name\", \"states\", \"transitions\"}"));
  // Optional: KeepLayer makes up a name from the layer's position.
  f.Custom("name", Name(&AnimatorLayer::name));
  // Pose::Add blends scales from 1 by this weight, so within 0 to 1 the result stays between no
  // change and the clip's full scale.
  f.Custom("weight", Checked(&AnimatorLayer::weight, [](float w) { return w >= 0 && w <= 1; }, "a weight from 0 to 1"));
  f.Records<AnimatorState>("states", StateFields(), "a non-empty array of states", KeepState, ListSize::AtLeastOne)
      .Required();
  f.Custom("default", Name(&AnimatorLayer::defaultStateName));
  f.Records<AnimatorTransition>("transitions", TransitionFields(), "an array of transitions", KeepTransition);
  return f;
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& contentPath) {
  return AssetCache::Get<AnimatorController>(contentPath, [&] {
    Json j = Content::ReadJson(contentPath);
    LoadContext ctx(contentPath);
    ctx.KeepGoing();
    auto controller = Parse(j, ctx);
    // Errors kept during parsing are raised here, before the controller is handed back, so a file
    // that has any yields no controller.
    ctx.ThrowKept();
    return controller;
  });
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const Json& json, LoadContext& ctx) {
  // Built on the first call and shared by later ones; the list holds no data of a particular file.
  static const FieldList<AnimatorController> fields = [] {
    FieldList<AnimatorController> f;
    f.Form(Sorted("a controller object {\"parameters\", \"layers\"}"));
    f.Records<AnimatorParameter>("parameters", ParameterFields(), "an array of parameters",
                                 [](AnimatorController& c, AnimatorParameter&& p, const Json&, LoadContext& ctx) {
                                   // The same hash as Animator's lookups by name, which go through
                                   // the id, so the two must not drift apart.
                                   p.id = Animator::ParameterId(p.name);
                                   auto key = ctx.Key("name");
                                   for (const auto& other : c.parameters_) {
                                     // Equal names also have equal ids, so this test comes first
                                     // to give the clearer message.
                                     if (other.name == p.name) ctx.Fail("parameter '" + p.name + "' is declared twice");
                                     // Lookup by id returns the first match, so a second name with
                                     // the same hash could never be reached. Such a clash is
                                     // refused at load.
                                     if (other.id == p.id)
                                       ctx.Fail("parameters '" + other.name + "' and '" + p.name + "' have the same id");
                                   }
                                   c.parameters_.push_back(std::move(p));
                                 });
    // Layers look their triggers and conditions up among the parameters already stored, so this
    // entry has to follow "parameters".
    f.Records<AnimatorLayer>("layers", LayerFields(), "a non-empty array of layers", &AnimatorController::KeepLayer,
                             ListSize::AtLeastOne)
        .Required();
    return f;
  }();
  auto out = std::make_shared<AnimatorController>();
  // Set before reading; Animator's warnings quote this path.
  out->path_ = ctx.File();
  fields.Read(*out, json, ctx);
  return out;
}

void AnimatorController::KeepLayer(AnimatorController& c, AnimatorLayer&& layer, const Json&, LoadContext& ctx) {
  // Counted before this layer is stored, so the first one without a name becomes "Layer 0".
  if (layer.name.empty()) layer.name = "Layer " + std::to_string(c.layers_.size());
  // Gives the state's position in this layer. An unknown name ends in Fail, which must not return,
  // as there is no index to give.
  auto stateIndex = [&](const std::string& name) {
    for (size_t i = 0; i < layer.states.size(); ++i)
      if (layer.states[i].name == name) return int(i);
    ctx.Fail("no state '" + name + "' in layer '" + layer.name + "'");
  };
  auto parameter = [&](const std::string& name, AnimatorParameterType type, const char* kind) {
    const int i = c.FindParameter(name);
    // A parameter of the wrong type is reported like a missing one, so a condition cannot test a
    // trigger, nor a transition be triggered by an integer.
    if (i < 0 || c.parameters_[size_t(i)].type != type) ctx.Fail(std::string("no ") + kind + " parameter '" + name + "'");
    return i;
  };
  // Without a "default" the layer's defaultState keeps its initial value.
  if (!layer.defaultStateName.empty()) {
    auto key = ctx.Key("default");
    layer.defaultState = stateIndex(layer.defaultStateName);
  }
  // Held for the whole loop; with the index and key inside it, an error is placed at, say,
  // transitions, 2, "to".
  auto transitions = ctx.Key("transitions");
  for (size_t ti = 0; ti < layer.transitions.size(); ++ti) {
    auto at = ctx.Index(ti);
    AnimatorTransition& t = layer.transitions[ti];
    {
      auto key = ctx.Key("from");
      // -1 stands for any state; Animator tests for a negative `from`.
      t.from = t.fromName == "*" ? -1 : stateIndex(t.fromName);
    }
    {
      auto key = ctx.Key("to");
      t.to = stateIndex(t.toName);
    }
    // Skipped when no trigger is named; Animator takes a negative index as "no trigger".
    if (!t.triggerName.empty()) {
      auto key = ctx.Key("trigger");
      t.trigger = parameter(t.triggerName, AnimatorParameterType::Trigger, "trigger");
    }
    auto conditions = ctx.Key("conditions");
    for (size_t ci = 0; ci < t.conditions.size(); ++ci) {
      auto cat = ctx.Index(ci);
      auto key = ctx.Key("parameter");
      AnimatorCondition& condition = t.conditions[ci];
      condition.parameter = parameter(condition.parameterName, AnimatorParameterType::Integer, "integer");
    }
  }
  // Moved only now, since the lambdas above read the layer by reference.
  c.layers_.push_back(std::move(layer));
}

// A plain scan in file order. Ids are unique after loading, so at most one parameter matches.
int AnimatorController::FindParameter(int id) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].id == id) return int(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return int(i);
  return -1;
}

// Gives -1 for a layer out of range as well as for an unknown name, where Animator::CurrentState
// throws for a bad layer.
int AnimatorController::FindState(int layer, std::string_view name) const {
  if (layer < 0 || layer >= int(layers_.size())) return -1;
  const auto& states = layers_[size_t(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int(i);
  return -1;
}

void FieldCodec<AssetRef<AnimatorController>>::Read(const Json& j, AssetRef<AnimatorController>& v,
                                                     LoadContext& ctx) {
  if (j.is_null()) {
    // Null clears the path and the asset together.
    v = {};
    return;
  }
  if (!j.is_string()) detail::FailType(j, ctx, "an animator controller path string or null");
  // Stored before loading, so the path remains set even when the load below fails.
  v.path = j.get<std::string>();
  try {
    v.asset = AnimatorController::Load(v.path);
  } catch (const ContentError& e) {
    // Reported again through this context, so the error names the place that refers to the
    // controller as well as the fault inside it. Exceptions of other types pass through.
    ctx.Fail(std::string("cannot load animator controller: ") + e.what());
  }
}

}  // namespace engine
