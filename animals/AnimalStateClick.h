#pragma once
#include "animals/AnimalState.h"

/// A normal animal's bounce after a tap: it stops for `clickTime`, then goes to Daze or Walking
/// at even odds.
class AnimalStateClick : public AnimalState {
 public:
  /// [Units: s] How long the reaction lasts.
  float clickTime = 0.5f;

  void StateEnter(Pelmor::SingletonStateBase& state) override;
  void StateExit(Pelmor::SingletonStateBase& state) override;
  engine::Routine Coroutine() override;
};
