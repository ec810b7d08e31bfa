#pragma once
#include "animals/AnimalState.h"

/// Spawned or recycled, not yet in play: the navigation agent is off while in this state.
class AnimalStateAlive : public AnimalState {
 public:
  void StateEnter(Pelmor::SingletonStateBase& state) override;
  void StateExit(Pelmor::SingletonStateBase& state) override;
};
