/*
 * Stops the animal, triggers its pecking and leaves the rest to a routine that waits and then
 * changes the state. The exit stops that routine when something else ends the meal first.
 */
#include "animals/AnimalStateEating.h"

#include "animals/AnimalBody.h"
#include "engine/Animator.h"
#include "toolkit/StateClasses.h"
#include "engine/Random.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/PelmorExtensions.h"

using Pelmor::PelmorExtensions;

HERD_REGISTER_STATE(AnimalStateEating);

void AnimalStateEating::StateEnter(Pelmor::SingletonStateBase& state) {
  AnimalState::StateEnter(state);
  self->StopMove();
  PelmorExtensions::SetTrigger(self->anis, "Peck");
  StartOwnRoutine();
}

void AnimalStateEating::StateExit(Pelmor::SingletonStateBase&) { StopOwnRoutine(); }

engine::Routine AnimalStateEating::Coroutine() {
  while (true) {
    if (!Still(AnimalType::Eating)) co_return;
    // A drawn duration is rarely drawn again: its own wait, not one cached for good.
    co_yield engine::WaitForSeconds(PelmorExtensions::RandomBetween(self->setting->eatTime));
    // If the state changed during the wait, writing a new one here would override that change.
    if (!Still(AnimalType::Eating)) co_return;
    self->CurrentState(engine::Random::Value() < 0.5f ? AnimalType::Daze : AnimalType::Walking);
    co_return;
  }
}
