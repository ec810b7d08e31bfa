#include "animals/AnimalStateAlive.h"

#include "animals/AnimalBody.h"
#include "toolkit/StateClasses.h"
#include "engine/nav/NavAgent.h"

HERD_REGISTER_STATE(AnimalStateAlive);

void AnimalStateAlive::StateEnter(Pelmor::SingletonStateBase& state) {
  AnimalState::StateEnter(state);
  self->agent->Enabled(false);
}

void AnimalStateAlive::StateExit(Pelmor::SingletonStateBase&) {
  // In the air there is no surface to place the agent on: the landing switches it on.
  if (!self->flying) self->agent->Enabled(true);
}
