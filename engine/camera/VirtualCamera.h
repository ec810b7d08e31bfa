#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {

class Transform;

/// A camera placement that the rig gives to the main camera after every frame's updates: it
/// follows one transform at an offset and turns towards another. Of several live virtual
/// cameras, the one with the highest priority wins (the first created on a tie).
class VirtualCamera : public Component {
 public:
  static void Describe(FieldList<VirtualCamera>& f);
  Ref<Transform> follow;
  Ref<Transform> lookAt;
  /// [Units: m] Where the camera sits relative to the follow target, in world axes.
  glm::vec3 followOffset{0, 12, -8};
  /// [Units: m] Added to the look-at target's position: where the camera looks, in world axes.
  glm::vec3 aimOffset{0};
  /// [Units: s] Time to close most of the gap to the wanted position; 0 snaps. [Limit: >= 0]
  float positionDamping = 0.4f;
  /// [Units: s] The same for turning towards the look-at target.
  float aimDamping = 0.2f;
  int priority = 10;

  /// Moves the camera straight to its wanted placement on the next placement step.
  void Snap() { snapNext_ = true; }

  /// The placement wanted now (position, look point); false when it follows nothing.
  bool Wanted(glm::vec3& position, glm::vec3& lookPoint) const;

 protected:
  void OnEnabled() override;

 private:
  friend class CameraRig;
  bool snapNext_ = true;
};

}  // namespace engine
