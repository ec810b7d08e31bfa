/*
 * Turns the object each frame by its current speed and moves that speed by a fixed step, up while
 * running and down otherwise. TimeUpdate, which is also registered as an operation, sets both the
 * running flag and the step.
 */
#include "ambient/RotateSelf.h"

#include "engine/Registry.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/graph/Operations.h"

namespace Pelmor {

void RotateSelf::Describe(engine::FieldList<RotateSelf>& f) {
  f.Field("maxSpeed", &RotateSelf::maxSpeed, engine::Limit::Between(-1e5, 1e5));
  f.Field("addSpeed", &RotateSelf::addSpeed, engine::Limit::Between(-1e5, 1e5));
  f.Field("direction", &RotateSelf::direction);
  f.Field("slowTime", &RotateSelf::slowTime, engine::Limit::Between(0, 3600));
  f.Field("running", &RotateSelf::running);
  f.Field("clockwise", &RotateSelf::clockwise);
  f.Field("aroundSelf", &RotateSelf::aroundSelf);
}
HERD_REGISTER_COMPONENT(RotateSelf);
HERD_REGISTER_OPERATION(RotateSelf, TimeUpdate, {"time"});

void RotateSelf::TimeUpdate(int time) {
  running = slowTime < time;
  // With slowTime 3 and maxSpeed 20 the step is 20 / 240, about 0.083. The + 1 keeps the divisor
  // above zero at slowTime 0.
  addSpeed = maxSpeed / static_cast<float>((slowTime + 1) * 60);
}

void RotateSelf::Turn(float dt) {
  engine::Transform& t = transform();
  const glm::vec3 pivot = aroundSelf ? t.Position() : glm::vec3(0);
  t.RotateAround(pivot, direction, dt * speed * (clockwise ? 1.0f : -1.0f));
}

void RotateSelf::OnFrame() {
  const float dt = engine::Time::DeltaTime();
  if (running) {
    Turn(dt);
    if (speed < maxSpeed) speed += addSpeed;
    else speed = maxSpeed;
  } else if (speed > 0) {
    speed -= addSpeed;
    Turn(dt);
  } else {
    speed = 0;
  }
}

}  // namespace Pelmor
