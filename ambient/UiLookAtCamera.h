#pragma once
#include <glm/gtc/quaternion.hpp>

#include "engine/Component.h"

namespace Pelmor {

/// Holds a world-space interface element at a fixed world rotation whatever its parent does:
/// the parent's local rotation at the first frame, or a fixed tilt about the world x axis.
class UiLookAtCamera : public engine::Component {
 public:
  static void Describe(engine::FieldList<UiLookAtCamera>& f);
  bool m_UseRelativeRotation = true;
  /// [Units: degrees] When not 0, replaces the stored rotation.
  float x = 0;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  glm::quat m_RelativeRotation{1, 0, 0, 0};
};

}  // namespace Pelmor
