#pragma once
#include "animals/AnimalState.h"

/// Standing idle for a random spell (`dazeTime`); then a normal animal goes eating (chance
/// `hungry`) or walking, and a killer asks CheckHunting. While falling in it does nothing.
class AnimalStateDaze : public AnimalState {
 public:
  void StateEnter(engine::Component& state) override;
  void StateExit(engine::Component& state) override;
  engine::Routine Coroutine() override;
};
