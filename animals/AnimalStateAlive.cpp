#include "animals/AnimalStateAlive.h"

#include "animals/AnimalBody.h"
#include "toolkit/StateClasses.h"
#include "engine/nav/NavAgent.h"

HERD_REGISTER_STATE(AnimalStateAlive);

void AnimalStateAlive::StateEnter(Pelmor::SingletonStateBase& state) {
  AnimalState::StateEnter(state);
  self->agent->Enabled(false);
}

void AnimalStateAlive::StateExit(Pelmor::SingletonStateBase&) { self->agent->Enabled(true); }
