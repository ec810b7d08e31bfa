#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class Collider;
}

namespace Pelmor {

class SingletonStateBase;

/// One state of an enum-keyed machine (SingletonState). The machine creates one object per
/// enumerator when it is created and reuses it for every entry; the object learns its host only
/// from the calls, each of which passes the machine itself. A state converts it to the host type
/// it serves (`dynamic_cast<AnimalBody*>(&state)`), and gets nullptr from a machine of another
/// type.
class StateBase {
 public:
  virtual ~StateBase() = default;

  /// The machine has just made this its current state.
  virtual void StateEnter(SingletonStateBase& state) = 0;
  /// Every frame while this is the current state and the machine is active and enabled. The
  /// base version tells the machine that this state has none, and the machine stops calling it
  /// (for this object, at every entry from then on); so an override never calls the base.
  virtual void StateUpdate(SingletonStateBase& state) {
    (void)state;
    noUpdate_ = true;
  }
  /// The machine is leaving this state; runs before the next state's StateEnter.
  virtual void StateExit(SingletonStateBase& state) { (void)state; }
  /// A hook a host may forward contacts to; the machine itself never calls it.
  virtual void ColliderHit(SingletonStateBase& state, engine::Collider& other) {
    (void)state;
    (void)other;
  }
  /// The state's timed routine, for the state to start on its host in StateEnter and stop in
  /// StateExit; the machine never starts one. The default ends at once without waiting.
  virtual engine::Routine Coroutine();

  /// Whether StateUpdate was found to be the base version, which does nothing.
  bool NoUpdate() const { return noUpdate_; }

 private:
  bool noUpdate_ = false;
};

/// The untyped base of every SingletonState, which is what states receive.
class SingletonStateBase : public engine::Component {
 public:
  /// The state class name prefix ("AnimalState").
  const std::string& PrefixName() const { return prefixName; }

 protected:
  /// Whether the current state may have an update: false once it is known to have none. It sits
  /// first, beside the component's own flags, which the frame reads anyway, so that a frame of
  /// a state without an update touches nothing else of the machine.
  bool currentUpdates_ = false;
  std::string prefixName;
};

}  // namespace Pelmor
