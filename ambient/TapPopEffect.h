#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"

/// Pops the flying interface effect over every tapped animal: from its first frame it listens
/// to the hub's EnemyInfo and plays UIEffectController's effect `effectIndex` at the animal's
/// position plus `offset`. A raise without a transform, or a scene without a UIEffectController,
/// shows nothing; a scene whose controller lacks the effect is refused at load.
class TapPopEffect : public engine::Component {
 public:
  static void Describe(engine::FieldList<TapPopEffect>& f);
  /// Index into the scene's UIEffectController effect list.
  int effectIndex = 0;
  /// [Units: s] The whole pop, rise and shrink.
  float duration = 1.0f;
  /// [Units: m] From the animal's origin (at its feet) to where the effect starts.
  glm::vec3 offset{0, 1, 0};

 protected:
  void OnFirstFrame() override;

 private:
  /// Copies made with the level: pops overlapping in play seldom need more.
  static constexpr int kWarmCopies = 4;
  void Pop(const engine::Transform& animal);
};
