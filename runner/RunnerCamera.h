#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

namespace engine {
class Transform;
}
class LaneRunner;

/// Places the camera rig's follow and look-at spots from the runway, not from the player's
/// facing alone: both lie on the line through the player (moved sideways by a share
/// `sideFollow` of its lane offset) that points to where the centre path is `ahead` of it, the
/// follow spot `behind` and `height` above, the look-at spot `ahead` and `lookHeight` above.
/// Coming into a bend the camera thus turns to look down the road the player is about to run,
/// and the player stays in the middle of the picture. A crash shakes both spots for a moment;
/// the finish eases into a wider view. Runs after the frame's updates, before the rig places
/// the camera.
class RunnerCamera : public engine::Component {
 public:
  engine::Ref<LaneRunner> runner;
  engine::Ref<engine::Transform> followSpot;
  engine::Ref<engine::Transform> lookSpot;
  /// [Units: world units]
  float behind = 7.5f;
  float height = 4.5f;
  float ahead = 6.0f;
  float lookHeight = 1.2f;
  /// [Limit: 0..1]
  float sideFollow = 0.6f;
  /// [Units: world units] Reach of the crash's shake. [Units of shakeTime: seconds]
  float shake = 0.5f;
  float shakeTime = 0.5f;

  /// [Units: world units] At the finish the camera eases back and down over `finishTime`
  /// seconds, so that the finish banner stands in the upper middle of the picture, under the
  /// HUD, and the end card covers the road rather than the banner.
  float finishBehind = 13.0f;
  float finishHeight = 2.5f;
  float finishLookHeight = 0.4f;
  float finishTime = 0.8f;

  /// Shakes the spots by up to `strength` for `seconds`, fading out.
  void Shake(float strength, float seconds);

  static void Describe(engine::FieldList<RunnerCamera>& f);

 protected:
  void OnFirstFrame() override;
  void OnAfterFrame() override;

 private:
  glm::vec3 OnPath(float along, float side) const;

  float shakeLeft = 0;
  float shakeLength = 0;
  float shakeStrength = 0;
  float clock = 0;
  /// [Units: seconds] Since the finish; negative before it.
  float sinceFinish = -1;
};
