#pragma once
#include <exception>
#include <string>

#include "engine/Component.h"
#include "engine/Log.h"

namespace engine {

/// Calls components' lifecycle and contact hooks for the engine's systems, each call guarded so
/// an exception is logged with the object's and component's names and the frame goes on.
class Lifecycle {
 public:
  /// OnTrigger on every created component of `object` (the object must be active).
  static void SendTrigger(GameObject& object, Collider& other);
  /// OnTap on every created component of `object`.
  static void SendTap(GameObject& object);

  static void Create(Component& c) {
    c.created_ = true;
    Guard(c, "OnCreate", [&] { c.OnCreate(); });
  }
  static void Enable(Component& c) {
    c.enabledNotified_ = true;
    Guard(c, "OnEnabled", [&] { c.OnEnabled(); });
  }
  static void Disable(Component& c) {
    c.enabledNotified_ = false;
    Guard(c, "OnDisabled", [&] { c.OnDisabled(); });
  }
  static void FirstFrame(Component& c) {
    c.firstFrameDone_ = true;
    Guard(c, "OnFirstFrame", [&] { c.OnFirstFrame(); });
  }
  /// Counts the first frame as done without a call (the type has no OnFirstFrame).
  static void MarkFirstFrameDone(Component& c) { c.firstFrameDone_ = true; }
  static void Frame(Component& c) { Guard(c, "OnFrame", [&] { c.OnFrame(); }); }
  static void AfterFrame(Component& c) { Guard(c, "OnAfterFrame", [&] { c.OnAfterFrame(); }); }
  static void Destroyed(Component& c) { Guard(c, "OnDestroyed", [&] { c.OnDestroyed(); }); }
  static void Pause(Component& c, bool paused) { Guard(c, "OnPause", [&] { c.OnPause(paused); }); }

  static bool Created(const Component& c) { return c.created_; }
  static bool FirstFrameDone(const Component& c) { return c.firstFrameDone_; }
  static bool EnabledNotified(const Component& c) { return c.enabledNotified_; }

  /// Runs `call`, logging an escaping exception as one error line.
  template <class F>
  static void Guard(Component& c, const char* hook, F&& call) {
    try {
      call();
    } catch (const std::exception& e) {
      Report(c, hook, e.what());
    } catch (...) {
      Report(c, hook, "unknown exception");
    }
  }

 private:
  static void Report(Component& c, const char* hook, const char* what);
};

}  // namespace engine
