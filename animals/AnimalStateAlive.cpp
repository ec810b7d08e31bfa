#include "animals/AnimalStateAlive.h"

#include "animals/AnimalBody.h"
#include "engine/nav/NavAgent.h"

HERD_REGISTER_STATE(engine::Module::Game, AnimalStateAlive);

void AnimalStateAlive::StateEnter(engine::Component& state) {
  AnimalState::StateEnter(state);
  self->agent->Enabled(false);
}

void AnimalStateAlive::StateExit(engine::Component&) { self->agent->Enabled(true); }
