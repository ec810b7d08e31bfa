#pragma once
#include "animals/AnimalState.h"

/// End of play, celebrating: the animal stops and spins. The agent stays on.
class AnimalStateWin : public AnimalState {
 public:
  void StateEnter(Pelmor::SingletonStateBase& state) override;
};
