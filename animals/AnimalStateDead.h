#pragma once
#include "animals/AnimalState.h"

/// A tapped killer or an eaten animal: it stops, leaves the navigation crowd, shrinks away over
/// 0.3 s and is hidden. The entry raises the hub's EnemyDeath at once, the one signal of a
/// death, so the game may end before the dying animal's state change returns.
class AnimalStateDead : public AnimalState {
 public:
  void StateEnter(Pelmor::SingletonStateBase& state) override;
};
