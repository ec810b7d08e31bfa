#pragma once
#include "animals/AnimalState.h"

/// Grazing, or a killer digesting a meal, for a random spell (`eatTime`); then Daze or Walking at
/// even odds, never Hunting directly.
class AnimalStateEating : public AnimalState {
 public:
  void StateEnter(Pelmor::SingletonStateBase& state) override;
  void StateExit(Pelmor::SingletonStateBase& state) override;
  engine::Routine Coroutine() override;
};
