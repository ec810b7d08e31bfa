/*
 * Runs one state machine per layer of a shared, read-only controller and writes the resulting pose
 * to the model's parts. OnCreate finds the parts and records their rest pose; after that each
 * frame first advances the layers, then poses. Setters only change values_, which the next advance
 * reads when it picks transitions. layers_ and values_ are indexed like the controller's own
 * layers and parameters, so code that indexes them must call Sync first, in case the controller
 * was replaced.
 */
#include "engine/Animator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

HERD_REGISTER_COMPONENT(Animator);

void Animator::Describe(FieldList<Animator>& f) {
  f.Field("controller", &Animator::controller);
  f.Field("speed", &Animator::speed, Limit::Between(0, 100));
}

// The unsigned arithmetic wraps at 32 bits. The result may be negative (an empty name gives
// -2128831035), so an id is not an index and its sign says nothing about validity.
int Animator::ParameterId(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 16777619u;
  }
  return static_cast<int>(hash);
}

void Animator::Controller(std::shared_ptr<const AnimatorController> next) {
  // The path has to be read before the next line moves the pointer away.
  controller.path = next ? next->Path() : std::string();
  controller.asset = std::move(next);
  Restart();
}

void Animator::OnCreate() {
  Restart();
  // Parts are the first descendants (depth first) bearing each conventional name.
  gameObject().Walk(true, [&](const GameObject& go) {
    // The animator's own object is not taken as a part, even if it bears a part's name.
    if (&go == &gameObject()) return true;
    for (int i = 0; i < kModelPartCount; ++i) {
      Ref<Transform>& part = parts_[size_t(i)];
      // A slot already filled is skipped, which is what keeps the first match when names repeat.
      if (part || go.Name() != ModelPartName(static_cast<ModelPart>(i))) continue;
      Transform& t = go.transform();
      part = t;
      // The rest pose is read once, before any clip has moved the part. Reading it again later
      // would take a posed part for a resting one.
      rest_[size_t(i)] = {t.LocalPosition(), t.LocalRotation(), t.LocalScale()};
    }
    return true;
  });
  // The cached pointers come from parts_, which has just been filled, so they must be worked out
  // again.
  liveParts_.Forget();
}

// Comparing the pointer also catches an assignment to the public controller field, which no setter
// sees. It is const, with mutable state behind it, because queries such as CurrentState may be the
// first to notice.
void Animator::Sync() const {
  if (runFor_ != Controller()) Restart();
}

void Animator::Restart() const {
  // Recorded before the null check, so that having no controller also counts as in step and Sync
  // does not restart each time.
  runFor_ = Controller();
  layers_.clear();
  values_.clear();
  usedTriggers_.clear();
  const AnimatorController* c = Controller();
  if (!c) return;
  for (const auto& layer : c->Layers()) layers_.push_back(LayerRun{layer.defaultState, 0});
  // Triggers start unset; only integers take their default from the controller.
  for (const auto& p : c->Parameters()) values_.push_back(p.type == AnimatorParameterType::Integer ? p.defaultValue : 0);
  usedTriggers_.assign(values_.size(), 0);
}

void Animator::OnFrame() {
  // The states' data is asked for together rather than one load after another, and posing's
  // arrives while the states advance.
  __builtin_prefetch(layers_.data());
  __builtin_prefetch(values_.data());
  __builtin_prefetch(&runFor_);
  __builtin_prefetch(&liveParts_.Value().back());
  for (const RestPose& rest : rest_) __builtin_prefetch(&rest);
  // A negative step is raised to 0, so states never run backwards. At speed 0 the times stand
  // still, but transitions are still checked.
  Advance(std::max(0.0f, Time::DeltaTime() * speed));
  ApplyPose();
}

// An empty list holds, so a transition with only a trigger or an end passes here. Needs values_ in
// step with the controller.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const int v = values_[size_t(c.parameter)];
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::Equals: ok = v == c.value; break;
      case AnimatorConditionMode::NotEquals: ok = v != c.value; break;
      case AnimatorConditionMode::Greater: ok = v > c.value; break;
      case AnimatorConditionMode::Less: ok = v < c.value; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Each layer follows at most one transition per call, however long the step.
void Animator::Advance(float dt) {
  Sync();
  const AnimatorController* c = Controller();
  if (!c) return;
  bool spent = false;
  for (size_t li = 0; li < layers_.size(); ++li) {
    LayerRun& run = layers_[li];
    const AnimatorLayer& layer = c->Layers()[li];
    const AnimatorState& state = layer.states[size_t(run.state)];
    // Time counts at the state's own speed: a state of length 1 at speed 2 ends after half a
    // second.
    run.time += dt * state.speed;
    const float normalized = run.time / state.length;
    const AnimatorTransition* fired = nullptr;
    // Transitions from any state win over those of the current state; within each, file order.
    for (int pass = 0; pass < 2 && !fired; ++pass)
      for (const AnimatorTransition& t : layer.transitions) {
        // The first pass looks only at transitions from any state (from below 0), the second only
        // at those leaving the current state.
        if (pass == 0 ? t.from >= 0 : t.from != run.state) continue;
        if (t.trigger >= 0 && values_[size_t(t.trigger)] == 0) continue;
        // The time is not wrapped here, so for a looping state this holds from the end of its
        // first play onwards.
        if (t.atEnd && normalized < 1) continue;
        if (!ConditionsHold(t)) continue;
        // Without a trigger to use up, an any-state transition would restart its target each frame.
        if (t.from < 0 && t.trigger < 0 && t.to == run.state) continue;
        fired = &t;
        break;
      }
    if (!fired) continue;
    if (fired->trigger >= 0) {
      // Only marked here: clearing the value now would hide the trigger from the layers after this
      // one.
      usedTriggers_[size_t(fired->trigger)] = 1;
      spent = true;
    }
    const AnimatorState& next = layer.states[size_t(fired->to)];
    // Time past the end carries into the next state, so chains of states keep their rhythm.
    float carry = 0;
    // The overshoot is turned into unscaled seconds and then into the next state's time. With
    // length 1, speed 2, time 1.2 and a next speed of 0.5, 0.2 / 2 * 0.5 = 0.05. Other transitions
    // start at 0.
    if (fired->atEnd) carry = std::max(0.0f, (run.time - state.length) / state.speed * next.speed);
    run.state = fired->to;
    run.time = carry;
  }
  // Every layer sees a trigger in the frame it is used; then it is spent, and the marks are
  // clear again for the next frame.
  if (!spent) return;
  // Triggers no layer used keep their value and wait for a later frame.
  for (size_t i = 0; i < usedTriggers_.size(); ++i)
    if (usedTriggers_[i]) {
      values_[i] = 0;
      usedTriggers_[i] = 0;
    }
}

// Not wrapped: 2.25 means two plays and a quarter. The caller must have a controller and have
// called Sync.
float Animator::NormalizedTime(size_t layer) const {
  const AnimatorState& state = Controller()->Layers()[layer].states[size_t(layers_[layer].state)];
  return layers_[layer].time / state.length;
}

void Animator::ApplyPose() {
  Sync();
  const AnimatorController* c = Controller();
  if (!c) return;
  // Slots of parts that were not found or have died hold null and are skipped below.
  const LiveParts& live = liveParts_.Get([this](LiveParts& parts) {
    for (size_t i = 0; i < parts_.size(); ++i) parts[i] = parts_[i].Get();
  });
  // The parts' loads run while the clips work out the pose.
  for (Transform* t : live)
    if (t) t->Prefetch();
  Pose pose;
  for (size_t li = 0; li < layers_.size(); ++li) {
    const AnimatorLayer& layer = c->Layers()[li];
    const AnimatorState& state = layer.states[size_t(layers_[li].state)];
    const float t = NormalizedTime(li);
    // A time of 2.25 gives phase 0.25 in a looping state; in any other it gives 1, which holds the
    // final pose.
    const float phase = state.loop ? t - std::floor(t) : std::min(t, 1.0f);
    if (state.clip) state.clip(phase, layer.weight, pose);
  }
  for (int i = 0; i < kModelPartCount; ++i) {
    const RestPose& part = rest_[size_t(i)];
    Transform* t = live[size_t(i)];
    if (!t) continue;
    const PartOffset& o = pose.parts[size_t(i)];
    // Each value is set from the rest pose, not added to the current one, so offsets do not pile
    // up over frames, and a part no clip moves returns to rest.
    t->LocalPosition(part.position + o.position);
    // An unturned part keeps its rest rotation: the product with an exact identity is the same.
    t->LocalRotation(o.euler == glm::vec3(0) ? part.rotation : part.rotation * EulerToQuat(o.euler));
    t->LocalScale(part.scale * o.scale);
  }
}

// Gives -1, after a warning, when the call is to be ignored. `shown` is the text for that warning,
// as an id cannot be turned back into a name.
int Animator::ParameterIndex(int id, AnimatorParameterType type, std::string_view shown) const {
  const AnimatorController* c = Controller();
  const char* kind = type == AnimatorParameterType::Trigger ? "trigger" : "integer";
  if (!c) {
    Log::Warning("Animator on '" + Name() + "': no controller, " + kind + " '" + std::string(shown) + "' ignored");
    return -1;
  }
  int index = c->FindParameter(id);
  // The type check keeps SetInteger off triggers, whose values stay 0 or 1.
  if (index < 0 || c->Parameters()[size_t(index)].type != type) {
    Log::Warning("Animator on '" + Name() + "': no " + kind + " parameter '" + std::string(shown) + "' in " +
                 c->Path());
    return -1;
  }
  // Without this, a value set just after a controller change would go into the old table and be
  // lost at the restart.
  Sync();
  return index;
}

int Animator::ParameterIndex(std::string_view name, AnimatorParameterType type) const {
  return ParameterIndex(ParameterId(name), type, name);
}

void Animator::SetTrigger(std::string_view name) {
  // Setting a trigger again before it is used has no further effect: it is a flag, not a count.
  if (int i = ParameterIndex(name, AnimatorParameterType::Trigger); i >= 0) values_[size_t(i)] = 1;
}

void Animator::SetTrigger(int id) {
  // The temporary string lives until the call returns, so passing it as a string_view is fine.
  if (int i = ParameterIndex(id, AnimatorParameterType::Trigger, "id " + std::to_string(id)); i >= 0)
    values_[size_t(i)] = 1;
}

void Animator::ResetTrigger(std::string_view name) {
  if (int i = ParameterIndex(name, AnimatorParameterType::Trigger); i >= 0) values_[size_t(i)] = 0;
}

void Animator::ResetTrigger(int id) {
  if (int i = ParameterIndex(id, AnimatorParameterType::Trigger, "id " + std::to_string(id)); i >= 0)
    values_[size_t(i)] = 0;
}

bool Animator::GetTrigger(std::string_view name) const {
  int i = ParameterIndex(name, AnimatorParameterType::Trigger);
  return i >= 0 && values_[size_t(i)] != 0;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (int i = ParameterIndex(name, AnimatorParameterType::Integer); i >= 0) values_[size_t(i)] = value;
}

void Animator::SetInteger(int id, int value) {
  if (int i = ParameterIndex(id, AnimatorParameterType::Integer, "id " + std::to_string(id)); i >= 0)
    values_[size_t(i)] = value;
}

int Animator::GetInteger(std::string_view name) const {
  int i = ParameterIndex(name, AnimatorParameterType::Integer);
  return i >= 0 ? values_[size_t(i)] : 0;
}

int Animator::GetInteger(int id) const {
  int i = ParameterIndex(id, AnimatorParameterType::Integer, "id " + std::to_string(id));
  return i >= 0 ? values_[size_t(i)] : 0;
}

// Asks the controller, not layers_, so it needs no Sync.
int Animator::LayerCount() const {
  const AnimatorController* c = Controller();
  return c ? int(c->Layers().size()) : 0;
}

AnimatorStateInfo Animator::CurrentState(int layer) const {
  const AnimatorController* c = Controller();
  if (!c || layer < 0 || layer >= int(c->Layers().size()))
    throw std::out_of_range("Animator on '" + Name() + "': no layer " + std::to_string(layer));
  // layers_ may still have the size of an earlier controller, although the check above passed
  // against the new one.
  Sync();
  const AnimatorState& state = c->Layers()[size_t(layer)].states[size_t(layers_[size_t(layer)].state)];
  return AnimatorStateInfo{state.name, NormalizedTime(size_t(layer)), state.length, state.loop};
}

}  // namespace engine
