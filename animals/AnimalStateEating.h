#pragma once
#include "animals/AnimalState.h"

/// Grazing, or a killer digesting a meal, for a random spell (`eatTime`); then Daze or Walking at
/// even odds, never Hunting directly.
class AnimalStateEating : public AnimalState {
 public:
  void StateEnter(engine::Component& state) override;
  void StateExit(engine::Component& state) override;
  engine::Routine Coroutine() override;
};
