/*
 * Stops the animal, triggers its bounce and lets a routine wait out the reaction and choose the
 * next state. Leaving early stops that routine through the exit.
 */
#include "animals/AnimalStateClick.h"

#include <array>
#include <string>

#include "animals/AnimalBody.h"
#include "engine/Animator.h"
#include "toolkit/StateClasses.h"
#include "engine/Random.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/PelmorExtensions.h"

using Pelmor::PelmorExtensions;

HERD_REGISTER_STATE(AnimalStateClick);

void AnimalStateClick::StateEnter(Pelmor::SingletonStateBase& state) {
  AnimalState::StateEnter(state);
  self->StopMove();
  static const std::array<std::string, 1> kReactions = {"Bounce"};
  PelmorExtensions::SetTrigger(self->anis, PelmorExtensions::Rand(kReactions, 0));
  StartOwnRoutine();
}

void AnimalStateClick::StateExit(Pelmor::SingletonStateBase&) { StopOwnRoutine(); }

engine::Routine AnimalStateClick::Coroutine() {
  while (true) {
    if (!Still(AnimalType::Click)) co_return;
    co_yield CommonPelmor::GetWait(clickTime);
    if (!Still(AnimalType::Click)) co_return;
    // A draw of 0.3 gives Daze and 0.5 gives Walking. The change runs the exit, which stops this
    // routine, so only the return may follow.
    self->CurrentState(engine::Random::Value() < 0.5f ? AnimalType::Daze : AnimalType::Walking);
    co_return;
  }
}
