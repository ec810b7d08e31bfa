/*
 * Takes copies of effect templates from the object pool and animates them with a chain of tweens.
 * A copy normally goes from Create to EffectToFlowingToSky, whose last tween hands it back to the
 * pool for reuse.
 */
#include "ambient/UIEffectController.h"

#include <stdexcept>

#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/graph/Operations.h"
#include "toolkit/DictPool.h"

namespace Pelmor {

HERD_REGISTER_COMPONENT(UIEffectController,
                        [](auto& f) { f.Field("effect", &UIEffectController::effect); });
HERD_REGISTER_OPERATION(UIEffectController, Create, {"index"});
HERD_REGISTER_OPERATION(UIEffectController, EffectToFlowingToSky, {"effectInstance", "position", "duration"});

engine::GameObject& UIEffectController::Create(int index) {
  // The index is tested before the pool, so a bad one throws std::out_of_range even in a scene
  // without a pool.
  if (index < 0 || index >= static_cast<int>(effect.size()))
    throw std::out_of_range("effect index " + std::to_string(index) + " out of range");
  if (!DictPool::instance) throw engine::NullReferenceError("no object pool in the scene");
  return DictPool::instance->Create(effect[index], nullptr, false, true);
}

// Reads the template's JSON because the copy's own scale is 0 after a finished run. A template
// without a scale counts as 1, and a single number applies to all three axes.
glm::vec3 UIEffectController::TemplateScale(const engine::GameObject& copy) {
  const auto& source = copy.Source();
  if (!source) return copy.transform().LocalScale();
  auto transform = source->json.find("transform");
  if (transform == source->json.end() || !transform->contains("scale")) return glm::vec3(1);
  const engine::Json& scale = (*transform)["scale"];
  if (scale.is_number()) return glm::vec3(scale.get<float>());
  return {scale[0].get<float>(), scale[1].get<float>(), scale[2].get<float>()};
}

void UIEffectController::EffectToFlowingToSky(engine::GameObject& effectInstance, const glm::vec3& position,
                                              float duration) {
  const float d = duration;
  engine::Transform& t = effectInstance.transform();
  const glm::vec3 scale = TemplateScale(effectInstance);
  t.Position(position);
  // Position and zero scale are set before activation, so a reused copy does not show at its old
  // place.
  t.LocalScale(glm::vec3(0));
  effectInstance.SetActive(true);

  // For d = 1 the copy grows from 0 to 0.2 s, rises from 0.1 to 0.8 s, shakes from 0.8 to 1 s and
  // shrinks from 0.9 to 1 s.
  engine::Tweens::Scale(t, scale, 0.2f * d).Target(t);
  // The closures hold a raw pointer and a float, small enough for std::function to keep without
  // the heap: each tween targets the copy's transform and ends silently if the copy dies first,
  // so the copy is alive whenever they run.
  engine::GameObject* copy = &effectInstance;
  engine::Tweens::Move(t, position + glm::vec3(0, 3, 0), 0.7f * d)
      .Delay(0.1f * d)
      .Ease(engine::Ease::InBounce)
      .Target(t)
      .OnComplete([copy, d] {
        engine::Transform& ct = copy->transform();
        engine::Tweens::ShakePosition(ct, 0.2f * d, TemplateScale(*copy).x, 10, 90, true).Target(ct);
        engine::Tweens::Scale(ct, glm::vec3(0), 0.1f * d).Delay(0.1f * d).Target(ct).OnComplete([copy] {
          if (DictPool::instance) DictPool::instance->Destroy(*copy, false, false);
        });
      });
}

}  // namespace Pelmor
