/*
 * Runs an endless chain of linear tweens: the first frame starts one leg, and each leg's
 * completion callback starts the next with the two ends swapped.
 */
#include "ambient/CloudMove.h"

#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/Tween.h"

void CloudMove::Describe(engine::FieldList<CloudMove>& f) {
  f.Field("updown", &CloudMove::updown);
  f.Field("distance", &CloudMove::distance, engine::Limit::Between(-1e4, 1e4));
  f.Field("upTime", &CloudMove::upTime, engine::Limit::AboveTo(0, 3600));
  f.Field("downTime", &CloudMove::downTime, engine::Limit::AboveTo(0, 3600));
}
HERD_REGISTER_COMPONENT(CloudMove);

void CloudMove::OnFirstFrame() {
  const glm::vec3 p = transform().LocalPosition();
  // Standing at 2 with distance 5, the cloud goes 2 to 5 over upTime, then 5 to 2 over downTime,
  // and so on.
  Leg(updown ? p.y : p.x, distance, true);
}

void CloudMove::Leg(float from, float to, bool outward) {
  engine::Transform& t = transform();
  engine::Tween tween = updown ? engine::Tweens::LocalMoveY(t, to, outward ? upTime : downTime)
                               : engine::Tweens::LocalMoveX(t, to, outward ? upTime : downTime);
  // The tween dies with the object, so the next leg never starts on a destroyed cloud.
  tween.Ease(engine::Ease::Linear).Target(t).OnComplete([this, from, to, outward] { Leg(to, from, !outward); });
}
