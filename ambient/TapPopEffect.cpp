#include "ambient/TapPopEffect.h"

#include "ambient/UIEffectController.h"
#include "engine/Application.h"
#include "engine/Registry.h"
#include "engine/SceneAtLoad.h"
#include "toolkit/DictPool.h"
#include "toolkit/EventManager.h"

void TapPopEffect::Describe(engine::FieldList<TapPopEffect>& f) {
  f.Field("effectIndex", &TapPopEffect::effectIndex, engine::Limit::AtLeast(0));
  f.Field("duration", &TapPopEffect::duration, engine::Limit::AboveTo(0, 3600));
  f.Field("offset", &TapPopEffect::offset, engine::Limit::Between(-1e4, 1e4));
  f.InScene([](const TapPopEffect& pop, const engine::ContentCheck& at, const engine::SceneAtLoad& scene) {
    // The pop looks the effects up in play, so a scene without them shows none (see the class).
    const auto* effects = scene.FirstActive<Pelmor::UIEffectController>();
    if (!effects) return;
    const int count = static_cast<int>(effects->effect.size());
    if (pop.effectIndex < count) return;
    const std::string owner = "the UIEffectController on '" + effects->gameObject().Name() + "'";
    at.Fail("effectIndex", count == 0 ? "expected an effect of " + owner + ", which has none"
                                      : "expected an index into the " + std::to_string(count) + " effects of " + owner +
                                            " (0 to " + std::to_string(count - 1) + "), got " +
                                            std::to_string(pop.effectIndex));
  });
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
