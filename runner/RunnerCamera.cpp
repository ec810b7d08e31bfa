/*
 * Places the follow and look-at spots after each frame from the runner's distance along the path.
 * The runner's ended event starts one of two timers, shakeLeft or sinceFinish; OnAfterFrame
 * advances them and turns them into a wobble or a wider view. OnPath converts distance and
 * sideways offset into the world positions behind both the view direction and the base point.
 */
#include "runner/RunnerCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/Time.h"
#include "engine/Transform.h"
#include "runner/LaneRunner.h"

HERD_REGISTER_COMPONENT(RunnerCamera);

void RunnerCamera::Describe(engine::FieldList<RunnerCamera>& f) {
  f.Field("runner", &RunnerCamera::runner)
      .Field("followSpot", &RunnerCamera::followSpot)
      .Field("lookSpot", &RunnerCamera::lookSpot)
      .Field("behind", &RunnerCamera::behind)
      .Field("height", &RunnerCamera::height)
      .Field("ahead", &RunnerCamera::ahead)
      .Field("lookHeight", &RunnerCamera::lookHeight)
      .Field("sideFollow", &RunnerCamera::sideFollow)
      .Field("shake", &RunnerCamera::shake)
      .Field("shakeTime", &RunnerCamera::shakeTime)
      .Field("finishBehind", &RunnerCamera::finishBehind)
      .Field("finishHeight", &RunnerCamera::finishHeight)
      .Field("finishLookHeight", &RunnerCamera::finishLookHeight)
      .Field("finishTime", &RunnerCamera::finishTime);
}

void RunnerCamera::OnFirstFrame() {
  if (runner)
    runner->ended.AddListener(*this, [this](RunResult how) {
      if (how == RunResult::Crashed) Shake(shake, shakeTime);
      if (how == RunResult::Finished) sinceFinish = 0;
    });
}

void RunnerCamera::Shake(float strength, float seconds) {
  shakeStrength = strength;
  // The lower bound keeps shakeLength above zero, since OnAfterFrame divides by it.
  shakeLength = shakeLeft = std::max(seconds, 1e-3f);
}

// Needs runner to be set, which OnAfterFrame checks. On a path of length 100, along = 104 gives
// the point at 100 plus 4 times its direction, so looking ahead still yields a direction at the
// end.
glm::vec3 RunnerCamera::OnPath(float along, float side) const {
  glm::vec3 point, direction;
  const float length = runner->PathLength();
  // Before the start and past the end the road goes on straight.
  const float clamped = std::clamp(along, 0.f, length);
  if (!runner->PointOnRunway(clamped, side, point, direction)) return runner->transform().Position();
  return point + direction * (along - clamped);
}

void RunnerCamera::OnAfterFrame() {
  if (!runner || runner->PathLength() <= 0) return;
  const float side = runner->Offset() * sideFollow;
  glm::vec3 wobble(0);
  if (shakeLeft > 0) {
    shakeLeft = std::max(0.f, shakeLeft - engine::Time::DeltaTime());
    clock += engine::Time::DeltaTime();
    // Fades linearly: strength 0.5 with 0.25 of 0.5 seconds left gives 0.25. The differing sine
    // rates keep the axes from moving in step.
    const float fade = shakeStrength * shakeLeft / shakeLength;
    wobble = fade * glm::vec3(std::sin(clock * 71.f), std::sin(clock * 53.f + 1.f), std::sin(clock * 61.f + 2.f));
  }
  // The road ahead sets the direction: through a bend the camera turns with it early, and the
  // player stays on the line from the camera to what it looks at.
  const float d = runner->Distance();
  // Measured on the centre line, so a lane change shifts the camera without turning it.
  glm::vec3 toward = OnPath(d + ahead, 0) - OnPath(d, 0);
  toward.y = 0;
  if (glm::dot(toward, toward) < 1e-6f) {
    glm::vec3 point, tangent;
    runner->PointOnRunway(d, 0, point, tangent);
    toward = glm::vec3(tangent.x, 0, tangent.z);
  }
  // Falls back to +z, since normalizing a zero vector would not give a usable direction.
  toward = glm::dot(toward, toward) > 1e-8f ? glm::normalize(toward) : glm::vec3(0, 0, 1);
  float back = behind, up = height, lookUp = lookHeight;
  if (sinceFinish >= 0) {
    sinceFinish += engine::Time::DeltaTime();
    const float t = std::clamp(sinceFinish / std::max(finishTime, 1e-3f), 0.f, 1.f);
    // Smoothstep, at rest at both ends: 0.4 of 0.8 seconds gives k = 0.5, so with the default
    // fields back is 10.25, halfway from 7.5 to 13.
    const float k = t * t * (3 - 2 * t);
    back += (finishBehind - behind) * k;
    up += (finishHeight - height) * k;
    lookUp += (finishLookHeight - lookHeight) * k;
  }
  const glm::vec3 base = OnPath(d, side);
  if (followSpot) followSpot->Position(base - toward * back + glm::vec3(0, up, 0) + wobble);
  if (lookSpot) lookSpot->Position(base + toward * ahead + glm::vec3(0, lookUp, 0) + wobble * 0.5f);
}
