#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace Pelmor {

/// Spins its object about a world axis, with a speed that builds up while `running` and runs
/// down after it.
class RotateSelf : public engine::Component {
 public:
  static void Describe(engine::FieldList<RotateSelf>& f);
  /// [Units: degrees/s]
  float maxSpeed = 20;
  bool running = false;
  bool clockwise = true;
  /// Pivot on the object's own position (true) or the world origin (false).
  bool aroundSelf = false;

  /// `running` becomes `slowTime` < `time`; the speed then takes (`slowTime` + 1) × 60 frames to
  /// go between 0 and `maxSpeed`.
  void TimeUpdate(int time);

  float Speed() const { return speed; }
  float AddSpeed() const { return addSpeed; }

 protected:
  void OnFrame() override;

 private:
  friend struct RotateSelfFields;
  void Turn(float dt);

  float addSpeed = 0.1f;
  glm::vec3 direction{0, 1, 0};
  int slowTime = 3;
  float speed = 0;
};

}  // namespace Pelmor
