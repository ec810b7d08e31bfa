#include "animals/AnimalStateDaze.h"

#include <array>
#include <string>

#include "animals/AnimalBody.h"
#include "engine/Animator.h"
#include "toolkit/StateClasses.h"
#include "engine/Random.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/PelmorExtensions.h"

using Pelmor::PelmorExtensions;

HERD_REGISTER_STATE(AnimalStateDaze);

void AnimalStateDaze::StateEnter(Pelmor::SingletonStateBase& state) {
  AnimalState::StateEnter(state);
  if (self->flying) return;
  static const std::array<std::string, 3> kIdles = {"Idle A", "Idle B", "Idle C"};
  PelmorExtensions::SetTrigger(self->anis, PelmorExtensions::Rand(kIdles, 0));
  self->StopMove();
  StartOwnRoutine();
}

void AnimalStateDaze::StateExit(Pelmor::SingletonStateBase&) { StopOwnRoutine(); }

engine::Routine AnimalStateDaze::Coroutine() {
  while (true) {
    if (!Still(AnimalType::Daze)) co_return;
    // A drawn duration is rarely drawn again: its own wait, not one cached for good.
    co_yield engine::WaitForSeconds(PelmorExtensions::RandomBetween(self->setting->dazeTime));
    if (!Still(AnimalType::Daze)) co_return;
    AnimalType next;
    if (self->killer) next = self->CheckHunting();
    else next = engine::Random::Value() < self->setting->hungry ? AnimalType::Eating : AnimalType::Walking;
    // The change stops this routine (the exit runs); it must not go on afterwards.
    self->CurrentState(next);
    co_return;
  }
}
