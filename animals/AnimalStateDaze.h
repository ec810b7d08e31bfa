#pragma once
#include "animals/AnimalState.h"

/// Standing idle for a random spell (`dazeTime`); then a normal animal goes eating (chance
/// `hungry`) or walking, and a killer asks CheckHunting. While falling in it does nothing.
class AnimalStateDaze : public AnimalState {
 public:
  void StateEnter(Pelmor::SingletonStateBase& state) override;
  void StateExit(Pelmor::SingletonStateBase& state) override;
  engine::Routine Coroutine() override;
};
