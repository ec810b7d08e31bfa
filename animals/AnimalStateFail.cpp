/*
 * Stops the animal and triggers its flapping once; no routine is started, so nothing here moves it
 * on to another state.
 */
#include "animals/AnimalStateFail.h"

#include "animals/AnimalBody.h"
#include "engine/Animator.h"
#include "toolkit/StateClasses.h"
#include "toolkit/PelmorExtensions.h"

HERD_REGISTER_STATE(AnimalStateFail);

void AnimalStateFail::StateEnter(Pelmor::SingletonStateBase& state) {
  AnimalState::StateEnter(state);
  self->StopMove();
  Pelmor::PelmorExtensions::SetTrigger(self->anis, "Fly");
}
