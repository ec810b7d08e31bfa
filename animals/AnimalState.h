#pragma once
#include "animals/AnimalType.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "toolkit/StateBase.h"

class AnimalBody;

/// Base of the nine animal states. Every entry begins with this base entry, which takes the
/// animal from the machine that enters the state (empty when that machine is no AnimalBody).
///
/// A state with a timed routine starts it on the animal when entered and stops it when left; the
/// routine also checks around each wait of seconds that the animal is still in its state.
class AnimalState : public Pelmor::StateBase {
 public:
  void StateEnter(Pelmor::SingletonStateBase& state) override;

 protected:
  /// True while the animal exists and is in `type`.
  bool Still(AnimalType type) const;
  /// Starts this state's Coroutine on the animal.
  void StartOwnRoutine();
  void StopOwnRoutine();

  /// The animal this state serves, set at every entry.
  engine::Ref<AnimalBody> self;

 private:
  engine::RoutineHandle routine_;
};
