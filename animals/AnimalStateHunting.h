#pragma once
#include "animals/AnimalState.h"

/// A killer chases one normal animal of the herd, updating its destination every `followTime`,
/// until a state change ends the hunt (its meal, a tap, the end of play). Leaving the state
/// turns the killer towards its victim and clears the animal's `target`.
class AnimalStateHunting : public AnimalState {
 public:
  /// The victim this state chose (kept after the hunt; the animal's own field is cleared).
  engine::Ref<AnimalBody> target;
  /// [Units: s] Time between destination updates.
  float followTime = 0.2f;

  void StateEnter(Pelmor::SingletonStateBase& state) override;
  void StateExit(Pelmor::SingletonStateBase& state) override;
  engine::Routine Coroutine() override;

 private:
  void SelectTarget();
};
