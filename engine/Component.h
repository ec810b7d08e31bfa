#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Lifecycle;
/// A component type lists its serialised fields with `static void Describe(FieldList<T>& f)`
/// (engine/Registry.h).
template <class Owner>
class FieldList;

/// A behaviour or a piece of data attached to a game object; owned by it.
///
/// Lifecycle, in the order the game relies on:
/// - OnCreate: once, when the object is created active, or when it first becomes active in the
///   hierarchy. When a scene or template loads, all its fields are set and every object of the
///   file exists before any OnCreate runs.
/// - OnEnabled / OnDisabled: each time the component becomes active-and-enabled or stops being so.
/// - OnFirstFrame: once, before the first OnFrame in which the component is active and enabled;
///   on a scene load, after every OnCreate of that scene.
/// - OnFrame, then OnAfterFrame: every frame while active and enabled.
/// - OnDestroyed: once, when destroyed, if OnCreate ran.
/// An exception escaping any of these is logged with the object's and component's names and the
/// frame goes on.
///
/// The frame calls OnFirstFrame, OnFrame and OnAfterFrame only on components that override them:
/// the base versions tell the application the type has none, and it stops calling them. OnTrigger
/// goes the same way: a trigger's touch skips the components whose type has none. So an override
/// never calls the base version of these four.
class Component : public Object {
 public:
  ~Component() override;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;

  /// The name of the game object it is attached to.
  const std::string& Name() const override;
  /// The registered type name, or the C++ type name when the type is not registered.
  std::string TypeName() const;

  bool Enabled() const { return enabled_; }
  void Enabled(bool enabled);
  /// Enabled and its object active in the hierarchy.
  bool ActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  /// Starts a timed routine hosted by this component (see Routine): it runs at once up to its
  /// first yield. It ends with the host's destruction or its object's deactivation, not when only
  /// the component is disabled. On an object that is not active in the hierarchy nothing runs, a
  /// warning is logged and the handle is empty.
  RoutineHandle StartRoutine(Routine routine);
  /// The same, under a name that StopRoutine(name) takes; names need not be unique.
  RoutineHandle StartRoutine(std::string name, Routine routine);
  /// Stops a routine this component started; a running body goes on to its next yield and is
  /// never resumed. Handles of other hosts' routines are ignored.
  void StopRoutine(const RoutineHandle& handle);
  /// Stops every routine this component started under `name`.
  void StopRoutine(std::string_view name);
  void StopAllRoutines();

 protected:
  Component() = default;

  virtual void OnCreate() {}
  virtual void OnEnabled() {}
  virtual void OnFirstFrame() { baseStages_ |= kFirstFrameStage; }
  virtual void OnFrame() { baseStages_ |= kFrameStage; }
  virtual void OnAfterFrame() { baseStages_ |= kAfterFrameStage; }
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}
  /// Another collider entered a trigger volume that this object's collider takes part in.
  virtual void OnTrigger(Collider& other) {
    (void)other;
    baseStages_ |= kTriggerStage;
  }
  /// The player tapped this object's collider.
  virtual void OnTap() {}
  virtual void OnPause(bool paused) { (void)paused; }

 private:
  friend class GameObject;
  friend class Lifecycle;
  friend class Application;

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;        // OnCreate ran
  bool enabledNotified_ = false;  // OnEnabled ran and OnDisabled not since
  bool firstFrameDone_ = false;
  bool destroyPending_ = false;
  size_t frameSlot_ = SIZE_MAX;  // index in the application's component list
  // Per-frame hooks found not overridden (their base version ran).
  static constexpr uint8_t kFirstFrameStage = 1, kFrameStage = 2, kAfterFrameStage = 4, kTriggerStage = 8;
  uint8_t baseStages_ = 0;
};

}  // namespace engine

// GameObject defines Component::GetComponent; either header may be included first.
#include "engine/GameObject.h"
