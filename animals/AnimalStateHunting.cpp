#include "animals/AnimalStateHunting.h"

#include <vector>

#include "animals/AnimalBody.h"
#include "animals/AnimalLevel.h"
#include "engine/Transform.h"
#include "engine/Animator.h"
#include "toolkit/StateClasses.h"
#include "engine/Log.h"
#include "engine/nav/NavAgent.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/PelmorExtensions.h"
#include "toolkit/PelmorStringExtensions.h"

using Pelmor::PelmorExtensions;

HERD_REGISTER_STATE(AnimalStateHunting);

void AnimalStateHunting::StateEnter(Pelmor::SingletonStateBase& state) {
  AnimalState::StateEnter(state);
  PelmorExtensions::SetTrigger(self->anis, "Run");
  if (self->gameObject().ActiveInHierarchy()) self->agent->IsStopped(false);
  SelectTarget();
  if (target && target->killer)
    engine::Log::Info(Pelmor::PelmorStringExtensions::AddColor("This is error killer target is killer", {1, 0, 0, 1}));
  StartOwnRoutine();
}

void AnimalStateHunting::SelectTarget() {
  // The herd without its killers, as the herd with the killers left out (a list holding each
  // killer, and an empty reference in place of every other animal) would leave it: empty
  // references go too, animals destroyed since stay. Picked in place: a hunt allocates nothing.
  target = PelmorExtensions::RandWhere(AnimalLevel::Herd(), [](const engine::Ref<AnimalBody>& animal) {
    return !(animal && animal->killer) && !(animal == engine::Ref<AnimalBody>());
  });
  self->target = target;
}

void AnimalStateHunting::StateExit(Pelmor::SingletonStateBase&) {
  if (self->target) self->transform().LookAt(self->target->transform().Position(), engine::Transform::Up);
  self->target = nullptr;
  StopOwnRoutine();
}

engine::Routine AnimalStateHunting::Coroutine() {
  while (true) {
    if (!Still(AnimalType::Hunting)) co_return;
    co_yield CommonPelmor::GetWait(followTime);
    if (!Still(AnimalType::Hunting)) co_return;
    if (!target || target->CurrentState() == AnimalType::Dead) SelectTarget();
    const bool shown = self->gameObject().ActiveInHierarchy();
    if (shown) self->agent->IsStopped(false);
    if (shown) self->agent->Destination(target->transform().Position());
  }
}
