/*
 * Each entry finds the animal with a cast, and stopping the routine also clears its handle, so a
 * later stop carries no old one.
 */
#include "animals/AnimalState.h"

#include "animals/AnimalBody.h"

void AnimalState::StateEnter(Pelmor::SingletonStateBase& state) { self = dynamic_cast<AnimalBody*>(&state); }

bool AnimalState::Still(AnimalType type) const { return self && self->CurrentState() == type; }

void AnimalState::StartOwnRoutine() { routine_ = self->StartRoutine(Coroutine()); }

void AnimalState::StopOwnRoutine() {
  if (self) self->StopRoutine(routine_);
  routine_ = {};
}
