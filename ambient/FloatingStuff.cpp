/*
 * Closes a fraction of the remaining gap each frame, so the bob slows towards its ends, and adds a
 * frame-scaled turn. The height read at the first frame anchors both turning points.
 */
#include "ambient/FloatingStuff.h"

#include <algorithm>

#include "engine/Registry.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace Pelmor {

void FloatingStuff::Describe(engine::FieldList<FloatingStuff>& f) {
  f.Field("upDownDistance", &FloatingStuff::upDownDistance, engine::Limit::Between(-1e4, 1e4));
  f.Field("upDownSpeed", &FloatingStuff::upDownSpeed, engine::Limit::Between(0, 1e4));
  f.Field("rotationSpeed", &FloatingStuff::rotationSpeed, engine::Limit::Between(-1e5, 1e5));
}
HERD_REGISTER_COMPONENT(FloatingStuff);

void FloatingStuff::OnFirstFrame() { oldY = transform().LocalPosition().y; }

void FloatingStuff::OnFrame() {
  engine::Transform& t = transform();
  const float dt = engine::Time::DeltaTime();
  // Capped at 1 so a long frame lands on the aim point and not beyond it: speed 5 over 0.5 s would
  // otherwise give 2.5.
  const float rate = std::clamp(upDownSpeed * dt, 0.0f, 1.0f);
  const float top = oldY + upDownDistance;
  glm::vec3 p = t.LocalPosition();
  bool sink = !upDown;
  if (upDown && p.y < top) {
    // Each leg aims 0.1 past its turning point so the approach crosses it in finite time.
    p.y += (top + 0.1f - p.y) * rate;
    t.LocalPosition(p);
    if (p.y >= oldY + upDownDistance) {
      upDown = false;
      sink = true;
    }
  }
  // Also runs in the frame that reached the top, so the descent starts without a pause.
  if (sink) {
    p.y += (oldY - 0.1f - p.y) * rate;
    t.LocalPosition(p);
    if (p.y <= oldY) upDown = true;
  }
  t.Rotate({0, rotationSpeed * dt, 0});
}

}  // namespace Pelmor
