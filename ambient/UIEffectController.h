#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/Content.h"
#include "toolkit/Singleton.h"

namespace Pelmor {

/// Hands out copies of effect templates from the scene's pool and plays the fly-to-the-sky
/// animation on them: pop up at a point, rise three units with a bouncing start, shake, shrink
/// away, back to the pool.
class UIEffectController : public Singleton<UIEffectController> {
 public:
  /// The effect templates, addressed by index.
  std::vector<engine::TemplateRef> effect;

  /// A shown copy of `effect[index]` from the pool. Throws std::out_of_range for a bad index.
  engine::GameObject& Create(int index);

  /// Plays the animation on `effectInstance` at world `position` over `duration` seconds. A
  /// reused copy comes back from the pool at scale 0, so the pop-up grows it to its template's
  /// own scale. Stopping all tweens cancels the animation and the copy stays out of the pool.
  static void EffectToFlowingToSky(engine::GameObject& effectInstance, const glm::vec3& position, float duration);

  /// The local scale a copy's template gives it (its current scale when it has no template).
  static glm::vec3 TemplateScale(const engine::GameObject& copy);
};

}  // namespace Pelmor
