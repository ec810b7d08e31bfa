#pragma once
#include <typeinfo>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

namespace Pelmor::detail {

/// The lookup both singleton bases share: the registered instance while it is alive, else the
/// first active and enabled T of the loaded scenes, else a new object named after T (without
/// namespace) carrying a new T, whose own creation step registers it.
template <class T>
T& FindOrCreateInstance(engine::Ref<T>& instance) {
  if (instance) return *instance;
  instance = engine::Application::Current().FindFirst<T>();
  if (!instance) {
    engine::GameObject& object = engine::GameObject::Create(engine::detail::ShortTypeName(typeid(T).name()));
    instance = object.AddComponent<T>();
  }
  return *instance;
}

/// The creation step both bases share: true when `self` is (now) the registered instance. A
/// duplicate destroys its whole object at the end of the frame.
template <class T>
bool RegisterOrRetire(engine::Ref<T>& instance, T& self) {
  // An earlier lookup may have registered this very component before its creation step ran;
  // it stays the instance rather than destroying itself.
  if (instance && instance.Get() != &self) {
    engine::Destroy(self.gameObject());
    return false;
  }
  instance = self;
  return true;
}

}  // namespace Pelmor::detail

/// Base of a component type T (deriving as `class T : public Singleton<T>`) with one globally
/// reachable instance per scene. The instance goes with its scene; the next scene's T registers
/// itself even though the stale registration still names the destroyed one.
///
/// Main thread only; `Instance` needs a running engine::Application.
template <class T>
class Singleton : public engine::Component {
 public:
  /// The registered instance while alive; otherwise the first active and enabled T of the loaded
  /// scenes; otherwise a new object named after T with a new T on it. Never null.
  static T& Instance() { return Pelmor::detail::FindOrCreateInstance(instance); }

 protected:
  /// The creation step: registers this component, or, when another T is registered and alive,
  /// destroys this component's whole object (at the end of the frame). A T that overrides
  /// OnCreate calls this first.
  void OnCreate() override { Pelmor::detail::RegisterOrRetire(instance, static_cast<T&>(*this)); }

 private:
  static inline engine::Ref<T> instance;
};

/// As Singleton<T>, for an instance that survives scene loads: the registered instance's object
/// is kept across loads, and the copy placed in a newly loaded scene destroys its own object.
template <class T>
class SingletonDontDestroy : public engine::Component {
 public:
  static T& Instance() { return Pelmor::detail::FindOrCreateInstance(instance); }

 protected:
  /// Registers and keeps this component's object across loads, or retires a duplicate as
  /// Singleton<T> does. A T that overrides OnCreate calls this first.
  void OnCreate() override {
    if (Pelmor::detail::RegisterOrRetire(instance, static_cast<T&>(*this))) gameObject().KeepAcrossLoads();
  }

 private:
  static inline engine::Ref<T> instance;
};
