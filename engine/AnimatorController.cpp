#include "engine/AnimatorController.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/Animator.h"
#include "engine/AssetCache.h"

namespace engine {
namespace {

void CheckKeys(const Json& j, LoadContext& ctx, const std::set<std::string>& allowed, const char* what) {
  if (!j.is_object()) detail::FailType(j, ctx, what);
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!allowed.count(it.key())) {
      auto guard = ctx.Key(it.key());
      std::string list;
      for (const auto& k : allowed) list += (list.empty() ? "" : ", ") + k;
      ctx.Fail("unknown key '" + it.key() + "' (expected " + list + ")");
    }
}

const Json& Require(const Json& j, LoadContext& ctx, const char* key) {
  if (!j.contains(key)) ctx.Fail(std::string("missing \"") + key + "\"");
  return j[key];
}

std::string ReadName(const Json& j, LoadContext& ctx, const char* key) {
  auto guard = ctx.Key(key);
  const Json& v = Require(j, ctx, key);
  std::string name;
  FieldCodec<std::string>::Read(v, name, ctx);
  if (name.empty()) ctx.Fail("expected a non-empty name");
  return name;
}

template <class T>
void ReadOptional(const Json& j, LoadContext& ctx, const char* key, T& value) {
  if (!j.contains(key)) return;
  auto guard = ctx.Key(key);
  FieldCodec<T>::Read(j[key], value, ctx);
}

AnimatorConditionMode ReadMode(const Json& j, LoadContext& ctx) {
  static const std::pair<const char*, AnimatorConditionMode> modes[] = {
      {"Equals", AnimatorConditionMode::Equals},
      {"NotEquals", AnimatorConditionMode::NotEquals},
      {"Greater", AnimatorConditionMode::Greater},
      {"Less", AnimatorConditionMode::Less}};
  if (j.is_string())
    for (const auto& [name, mode] : modes)
      if (j.get<std::string>() == name) return mode;
  detail::FailType(j, ctx, "one of \"Equals\", \"NotEquals\", \"Greater\", \"Less\"");
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& contentPath) {
  return AssetCache::Get<AnimatorController>(contentPath, [&] {
    Json j = Content::ReadJson(contentPath);
    LoadContext ctx(contentPath);
    return Parse(j, ctx);
  });
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const Json& json, LoadContext& ctx) {
  auto out = std::make_shared<AnimatorController>();
  out->path_ = ctx.File();
  CheckKeys(json, ctx, {"parameters", "layers"}, "a controller object {\"parameters\", \"layers\"}");

  if (json.contains("parameters")) {
    auto guard = ctx.Key("parameters");
    const Json& list = json["parameters"];
    if (!list.is_array()) detail::FailType(list, ctx, "an array of parameters");
    for (size_t i = 0; i < list.size(); ++i) {
      auto index = ctx.Index(i);
      const Json& p = list[i];
      CheckKeys(p, ctx, {"name", "type", "default"}, "a parameter {\"name\", \"type\"}");
      AnimatorParameter param;
      param.name = ReadName(p, ctx, "name");
      {
        auto key = ctx.Key("type");
        const Json& type = Require(p, ctx, "type");
        if (type == "trigger") param.type = AnimatorParameterType::Trigger;
        else if (type == "int") param.type = AnimatorParameterType::Integer;
        else detail::FailType(type, ctx, "\"trigger\" or \"int\"");
      }
      if (p.contains("default") && param.type == AnimatorParameterType::Trigger) {
        auto key = ctx.Key("default");
        ctx.Fail("a trigger has no default value");
      }
      ReadOptional(p, ctx, "default", param.defaultValue);
      param.id = Animator::ParameterId(param.name);
      for (const auto& other : out->parameters_) {
        auto key = ctx.Key("name");
        if (other.name == param.name) ctx.Fail("parameter '" + param.name + "' is declared twice");
        if (other.id == param.id)
          ctx.Fail("parameters '" + other.name + "' and '" + param.name + "' have the same id");
      }
      out->parameters_.push_back(std::move(param));
    }
  }

  auto guard = ctx.Key("layers");
  const Json& layers = Require(json, ctx, "layers");
  if (!layers.is_array() || layers.empty()) detail::FailType(layers, ctx, "a non-empty array of layers");
  for (size_t li = 0; li < layers.size(); ++li) {
    auto layerIndex = ctx.Index(li);
    const Json& l = layers[li];
    CheckKeys(l, ctx, {"name", "weight", "default", "states", "transitions"},
              "a layer {\"name\", \"states\", \"transitions\"}");
    AnimatorLayer layer;
    layer.name = l.contains("name") ? ReadName(l, ctx, "name") : "Layer " + std::to_string(li);
    ReadOptional(l, ctx, "weight", layer.weight);
    if (layer.weight < 0 || layer.weight > 1) {
      auto key = ctx.Key("weight");
      ctx.Fail("expected a weight from 0 to 1");
    }
    {
      auto key = ctx.Key("states");
      const Json& states = Require(l, ctx, "states");
      if (!states.is_array() || states.empty()) detail::FailType(states, ctx, "a non-empty array of states");
      for (size_t si = 0; si < states.size(); ++si) {
        auto stateIndex = ctx.Index(si);
        const Json& s = states[si];
        CheckKeys(s, ctx, {"name", "clip", "length", "loop", "speed"}, "a state {\"name\", \"clip\", \"length\"}");
        AnimatorState state;
        state.name = ReadName(s, ctx, "name");
        if (state.name == "*") {
          auto k = ctx.Key("name");
          ctx.Fail("\"*\" is reserved for transitions from any state");
        }
        for (const auto& other : layer.states)
          if (other.name == state.name) {
            auto k = ctx.Key("name");
            ctx.Fail("state '" + state.name + "' is declared twice in this layer");
          }
        state.clipName = s.contains("clip") ? ReadName(s, ctx, "clip") : state.name;
        const ClipFunction* clip = AnimationClips::Find(state.clipName);
        if (!clip) {
          auto k = ctx.Key(s.contains("clip") ? "clip" : "name");
          std::string known;
          for (const auto& n : AnimationClips::Names()) known += (known.empty() ? "" : ", ") + n;
          ctx.Fail("unknown clip '" + state.clipName + "' (expected one of " + known + ")");
        }
        state.clip = *clip;
        {
          auto k = ctx.Key("length");
          FieldCodec<float>::Read(Require(s, ctx, "length"), state.length, ctx);
          if (!(state.length > 0)) ctx.Fail("expected a length above 0 seconds");
        }
        ReadOptional(s, ctx, "loop", state.loop);
        ReadOptional(s, ctx, "speed", state.speed);
        if (!(state.speed > 0)) {
          auto k = ctx.Key("speed");
          ctx.Fail("expected a speed above 0");
        }
        layer.states.push_back(std::move(state));
      }
    }
    auto stateIndex = [&](const std::string& name) {
      for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return int(i);
      ctx.Fail("no state '" + name + "' in layer '" + layer.name + "'");
    };
    if (l.contains("default")) {
      std::string name = ReadName(l, ctx, "default");
      auto k = ctx.Key("default");
      layer.defaultState = stateIndex(name);
    }
    if (l.contains("transitions")) {
      auto k = ctx.Key("transitions");
      const Json& list = l["transitions"];
      if (!list.is_array()) detail::FailType(list, ctx, "an array of transitions");
      for (size_t ti = 0; ti < list.size(); ++ti) {
        auto index = ctx.Index(ti);
        const Json& t = list[ti];
        CheckKeys(t, ctx, {"from", "to", "trigger", "atEnd", "conditions"}, "a transition {\"from\", \"to\", ...}");
        AnimatorTransition transition;
        {
          std::string from = ReadName(t, ctx, "from");
          auto key = ctx.Key("from");
          transition.from = from == "*" ? -1 : stateIndex(from);
        }
        {
          std::string to = ReadName(t, ctx, "to");
          auto key = ctx.Key("to");
          transition.to = stateIndex(to);
        }
        if (t.contains("trigger")) {
          std::string trigger = ReadName(t, ctx, "trigger");
          auto key = ctx.Key("trigger");
          transition.trigger = out->FindParameter(trigger);
          if (transition.trigger < 0 || out->parameters_[transition.trigger].type != AnimatorParameterType::Trigger)
            ctx.Fail("no trigger parameter '" + trigger + "'");
        }
        ReadOptional(t, ctx, "atEnd", transition.atEnd);
        if (transition.atEnd && transition.from < 0) {
          auto key = ctx.Key("atEnd");
          ctx.Fail("a transition from any state cannot wait for the end of a state");
        }
        if (t.contains("conditions")) {
          auto key = ctx.Key("conditions");
          const Json& conditions = t["conditions"];
          if (!conditions.is_array()) detail::FailType(conditions, ctx, "an array of conditions");
          for (size_t ci = 0; ci < conditions.size(); ++ci) {
            auto cindex = ctx.Index(ci);
            const Json& c = conditions[ci];
            CheckKeys(c, ctx, {"parameter", "mode", "value"}, "a condition {\"parameter\", \"mode\", \"value\"}");
            AnimatorCondition condition;
            std::string name = ReadName(c, ctx, "parameter");
            {
              auto pkey = ctx.Key("parameter");
              condition.parameter = out->FindParameter(name);
              if (condition.parameter < 0 ||
                  out->parameters_[condition.parameter].type != AnimatorParameterType::Integer)
                ctx.Fail("no integer parameter '" + name + "'");
            }
            {
              auto mkey = ctx.Key("mode");
              condition.mode = ReadMode(Require(c, ctx, "mode"), ctx);
            }
            {
              auto vkey = ctx.Key("value");
              FieldCodec<int>::Read(Require(c, ctx, "value"), condition.value, ctx);
            }
            transition.conditions.push_back(condition);
          }
        }
        if (transition.trigger < 0 && !transition.atEnd && transition.conditions.empty())
          ctx.Fail("a transition needs a \"trigger\", \"atEnd\": true or \"conditions\"");
        layer.transitions.push_back(std::move(transition));
      }
    }
    out->layers_.push_back(std::move(layer));
  }
  return out;
}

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
    v = {};
    return;
  }
  if (!j.is_string()) detail::FailType(j, ctx, "an animator controller path string or null");
  v.path = j.get<std::string>();
  try {
    v.asset = AnimatorController::Load(v.path);
  } catch (const ContentError& e) {
    ctx.Fail(std::string("cannot load animator controller: ") + e.what());
  }
}

}  // namespace engine
