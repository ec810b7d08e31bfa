/*
 * Implements the parts of a component that depend on its owner: naming, the enabled state and the
 * delivery of trigger and tap hooks. Hooks are delivered in component order to those alive and
 * already created.
 */
#include "engine/Component.h"

#include "engine/Application.h"
#include "engine/Lifecycle.h"
#include "engine/Registry.h"
#include "engine/Transform.h"

namespace engine {

Component::~Component() = default;

const std::string& Component::Name() const { return owner_->Name(); }

std::string Component::TypeName() const { return ComponentRegistry::TypeNameOf(typeid(*this)); }

bool Component::ActiveAndEnabled() const {
  return enabled_ && Alive() && owner_->ActiveInHierarchy();
}

void Component::Enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before creation or under an inactive object only the flag changes, and no hook is called here.
  if (!created_ || !Alive() || !owner_->ActiveInHierarchy()) return;
  // The notified flag keeps the hooks paired: no second OnEnabled without an OnDisabled between.
  if (enabled && !enabledNotified_) Lifecycle::Enable(*this);
  else if (!enabled && enabledNotified_) Lifecycle::Disable(*this);
}

void Lifecycle::Report(Component& c, const char* hook, const char* what) {
  Log::Error("Exception in " + c.TypeName() + "." + hook + " on '" +
             (c.owner_ ? c.owner_->Name() : std::string("?")) + "': " + what);
}

void Lifecycle::SendTrigger(GameObject& object, Collider& other) {
  Ref<GameObject> self(object);
  const auto& comps = object.Components();
  // Walked by index, since a hook that adds a component may reallocate the list and invalidate
  // iterators.
  for (size_t i = 0; i < comps.size() && self; ++i) {
    Component& c = *comps[i];
    // The trigger bit is set once the base OnTrigger has run, which shows the type has no handler.
    if (!c.Alive() || !c.created_ || (c.baseStages_ & Component::kTriggerStage)) continue;
    Guard(c, "OnTrigger", [&] { c.OnTrigger(other); });
    // Later instances of a type without a handler start out skipped.
    if ((c.baseStages_ & Component::kTriggerStage) && Application::Exists()) Application::Current().NoteBaseStages(&c);
  }
}

void Lifecycle::SendTap(GameObject& object) {
  Ref<GameObject> self(object);
  const auto& comps = object.Components();
  for (size_t i = 0; i < comps.size() && self; ++i) {
    Component& c = *comps[i];
    if (c.Alive() && c.created_) Guard(c, "OnTap", [&] { c.OnTap(); });
  }
}

}  // namespace engine
