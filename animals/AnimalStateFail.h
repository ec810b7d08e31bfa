#pragma once
#include "animals/AnimalState.h"

/// End of play, losing: the animal stops and flaps (the trigger of the drop). The agent stays on.
class AnimalStateFail : public AnimalState {
 public:
  void StateEnter(Pelmor::SingletonStateBase& state) override;
};
