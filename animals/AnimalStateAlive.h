#pragma once
#include "animals/AnimalState.h"

/// Spawned or recycled, not yet in play: the navigation agent is off while in this state.
class AnimalStateAlive : public AnimalState {
 public:
  void StateEnter(engine::Component& state) override;
  void StateExit(engine::Component& state) override;
};
