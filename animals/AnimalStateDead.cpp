/*
 * Stops the animal and switches its agent off before raising the death, so listeners find it
 * already out of the crowd.
 */
#include "animals/AnimalStateDead.h"

#include "animals/AnimalBody.h"
#include "engine/Transform.h"
#include "toolkit/StateClasses.h"
#include "engine/Tween.h"
#include "engine/nav/NavAgent.h"
#include "toolkit/EventManager.h"

HERD_REGISTER_STATE(AnimalStateDead);

void AnimalStateDead::StateEnter(Pelmor::SingletonStateBase& state) {
  AnimalState::StateEnter(state);
  self->StopMove();
  self->agent->Enabled(false);
  // The completion runs after this entry returns, so it checks a reference in case the object is
  // destroyed meanwhile.
  engine::Ref<engine::GameObject> object(self->gameObject());
  engine::Tweens::Scale(self->transform(), 0.0f, 0.3f).OnComplete([object] {
    if (object) object->SetActive(false);
  });
  Pelmor::EventManager::EnemyDeath.Raise(engine::Ref<engine::Transform>(self->transform()));
}
