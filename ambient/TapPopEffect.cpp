#include "ambient/TapPopEffect.h"

#include "ambient/UIEffectController.h"
#include "engine/Application.h"
#include "engine/Registry.h"
#include "toolkit/DictPool.h"
#include "toolkit/EventManager.h"

void TapPopEffect::Describe(engine::FieldList<TapPopEffect>& f) {
  f.Field("effectIndex", &TapPopEffect::effectIndex, engine::Limit::AtLeast(0));
  f.Field("duration", &TapPopEffect::duration, engine::Limit::AboveTo(0, 3600));
  f.Field("offset", &TapPopEffect::offset, engine::Limit::Between(-1e4, 1e4));
}
HERD_REGISTER_COMPONENT(TapPopEffect);

void TapPopEffect::OnFirstFrame() {
  // A few copies wait in the pool from the level's start, so the first taps of play wake them
  // rather than build them from the template.
  auto* effects = engine::Application::Current().FindFirst<Pelmor::UIEffectController>();
  if (effects && Pelmor::DictPool::instance && effectIndex >= 0 && effectIndex < static_cast<int>(effects->effect.size())) {
    engine::GameObject* made[kWarmCopies];
    for (engine::GameObject*& copy : made) copy = &effects->Create(effectIndex);
    for (engine::GameObject* copy : made) Pelmor::DictPool::instance->Destroy(*copy, false, false);
  }
  Pelmor::EventManager::EnemyInfo.AddListener(*this, [this](const Pelmor::EventManager::TransformRef& animal) {
    if (animal) Pop(*animal);
  });
}

void TapPopEffect::Pop(const engine::Transform& animal) {
  // Looked up, not created: a scene without effects shows no pop.
  auto* effects = engine::Application::Current().FindFirst<Pelmor::UIEffectController>();
  if (!effects || effectIndex < 0 || effectIndex >= static_cast<int>(effects->effect.size())) return;
  engine::GameObject& copy = effects->Create(effectIndex);
  Pelmor::UIEffectController::EffectToFlowingToSky(copy, animal.Position() + offset, duration);
}
