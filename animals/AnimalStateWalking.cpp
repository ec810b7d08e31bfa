/*
 * Entering resets the round counter, picks a first point and starts a routine that picks another
 * each round until the limit is passed. Entry and routine share the counter, the limit and the
 * point, so the entry sets them before the start.
 */
#include "animals/AnimalStateWalking.h"

#include <glm/geometric.hpp>

#include "animals/AnimalBody.h"
#include "engine/Transform.h"
#include "engine/Animator.h"
#include "toolkit/StateClasses.h"
#include "engine/nav/NavAgent.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/PelmorExtensions.h"

using Pelmor::PelmorExtensions;

HERD_REGISTER_STATE(AnimalStateWalking);

void AnimalStateWalking::StateEnter(Pelmor::SingletonStateBase& state) {
  AnimalState::StateEnter(state);
  // Without an animal no routine starts, and the exit still works because StopOwnRoutine checks
  // for one.
  if (!self) return;
  _walkTimes = 0;
  _targetPosition = glm::vec3(0.0f);
  PelmorExtensions::SetTrigger(self->anis, "Walk");
  if (self->gameObject().ActiveInHierarchy()) self->agent->IsStopped(false);
  walkTimes = self->killer ? 1 : self->setting->walkTime;
  _targetPosition = PelmorExtensions::RandomNavmeshLocation(self->agent, self->setting->range);
  StartOwnRoutine();
}

void AnimalStateWalking::StateExit(Pelmor::SingletonStateBase&) {
  _walkTimes = 0;
  StopOwnRoutine();
}

engine::Routine AnimalStateWalking::Coroutine() {
  while (true) {
    if (!Still(AnimalType::Walking)) co_return;
    co_yield CommonPelmor::GetWait(CloseTime);
    if (!Still(AnimalType::Walking)) co_return;
    // Single-frame pauses, not waits until the animal has stopped or arrived.
    if (glm::length(self->agent->Velocity()) <= PassSpeed) co_yield nullptr;
    if (glm::distance(self->transform().Position(), _targetPosition) > CloseDistance) co_yield nullptr;
    // A hidden animal keeps its old point, but the round still counts.
    if (self->gameObject().ActiveInHierarchy())
      _targetPosition = PelmorExtensions::RandomNavmeshLocation(self->agent, self->setting->range);
    ++_walkTimes;
    // The count must exceed the limit: with a limit of 1, the first round makes it 1 and goes on,
    // the second makes it 2 and ends the walk.
    if (_walkTimes > walkTimes) {
      // The change stops this routine (the exit runs); it must not go on afterwards.
      self->CurrentState(self->killer ? self->CheckHunting() : AnimalType::Daze);
      co_return;
    }
  }
}
