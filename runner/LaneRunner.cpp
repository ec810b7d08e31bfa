/*
 * Runs the player along the centre path and decides when the run ends. Input only changes the lane
 * aimed at or the side offset; OnFrame turns these and the speed into a new position, then checks
 * for the end of the path and for obstacles. Begin resets the run and leaves it standing, so
 * Run(true) has to follow before anything moves. After End, Run has no effect until the next
 * Begin.
 */
#include "runner/LaneRunner.h"

#include <algorithm>
#include <cmath>

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/path/PathHolder.h"
#include "input/PlayerInputController.h"
#include "runner/LaneObstacle.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunwayGenerator.h"

HERD_REGISTER_COMPONENT(LaneRunner);

namespace {

const engine::BezierPath* PathOf(engine::PathHolder* holder) { return holder ? holder->Path() : nullptr; }

}  // namespace

void LaneRunner::Describe(engine::FieldList<LaneRunner>& f) {
  f.Field("speed", &LaneRunner::speed, engine::Limit::AboveTo(0, 1e4))
      .Field("laneChangeTime", &LaneRunner::laneChangeTime, engine::Limit::AboveTo(0, 3600))
      .Field("dragScale", &LaneRunner::dragScale, engine::Limit::AboveTo(0, 1e4))
      .Field("joystickDeadZone", &LaneRunner::joystickDeadZone, engine::Limit::Between(0, 1e4))
      .Field("radius", &LaneRunner::radius, engine::Limit::AboveTo(0, 1e4))
      .Field("height", &LaneRunner::height, engine::Limit::Between(0, 1e4))
      .Field("runway", &LaneRunner::runway)
      .Field("obstacles", &LaneRunner::obstacles)
      .Field("input", &LaneRunner::input)
      .Field("animator", &LaneRunner::animator)
      .Field("bump", &LaneRunner::bump);
}

float LaneRunner::PathLength() const {
  const engine::BezierPath* center = runway ? PathOf(runway->PathCenterCreator()) : nullptr;
  return center ? center->Length() : 0;
}

void LaneRunner::OnFirstFrame() { Listen(); }

void LaneRunner::Listen() {
  // Called from both the first frame and Begin, so the guard keeps the listeners from being added
  // twice. Without a controller it stays unset and the next Begin tries again.
  if (listening) return;
  PlayerInputController* controller = input ? input.Get() : PlayerInputController::instance.Get();
  if (!controller) return;
  listening = true;
  controller->move.AddListener(*this, [this](const std::string& word) {
    // Steps from the lane aimed at, not from the present offset, so two quick words move two lanes
    // even while the first change is under way.
    if (word == "left") SteerTo(lane - 1);
    if (word == "right") SteerTo(lane + 1);
  });
  controller->beforeDown.AddListener(*this, [this] { pressedAt = engine::Input::PointerPosition(); });
  // The stick's sideways reach picks the lane: within the dead zone the centre one.
  controller->joy.AddListener(*this, [this](glm::vec3) {
    const float reach = engine::Input::PointerPosition().x - pressedAt.x;
    SteerTo(std::abs(reach) <= joystickDeadZone ? 0 : (reach < 0 ? -1 : 1));
  });
  controller->hand.AddListener(*this, [this](glm::vec3 d) {
    if (!running) return;
    // Moves the offset directly, without laneChangeTime, and at most one lane to either side of
    // the centre.
    offset = std::clamp(offset + d.x * dragScale, -laneWidth, laneWidth);
    // The nearest lane becomes the new aim, and OnFrame then draws the player to its middle. With
    // a lane width of 2.33, a slide of 60 pixels at 0.02 gives an offset of 1.2, which rounds to
    // lane 1; 50 pixels give 1.0 and fall back to lane 0.
    const int now = static_cast<int>(std::lround(offset / laneWidth));
    if (now != lane) {
      lane = now;
      laneChanged.Raise(lane);
    }
  });
}

void LaneRunner::SteerTo(int newLane) {
  if (!running) return;
  const int was = lane;
  lane = std::clamp(newLane, -1, 1);
  if (lane != was) laneChanged.Raise(lane);
}

void LaneRunner::Run(bool on) {
  const bool was = running;
  // A finished or crashed run cannot be started again here, as only Begin puts the result back to
  // Running.
  running = on && result == RunResult::Running;
  if (running && !was && animator) animator->SetTrigger("Jog");
}

void LaneRunner::Begin() {
  Listen();
  distance = 0;
  lane = 0;
  offset = 0;
  result = RunResult::Running;
  running = false;
  bumpLeft = 0;
  if (runway) {
    const engine::BezierPath* center = PathOf(runway->PathCenterCreator());
    const engine::BezierPath* left = PathOf(runway->PathLeftCreator());
    laneWidth = center && left ? glm::length(left->PointAtTime(0) - center->PointAtTime(0)) : runway->runWayWide / 3;
    // Lane paths that start at the same point would give a width of about 0, by which the hand
    // listener divides.
    if (laneWidth < 1e-3f) laneWidth = runway->runWayWide / 3;
  }
  Place();
}

bool LaneRunner::PointOnRunway(float along, float sideOffset, glm::vec3& point, glm::vec3& direction) const {
  const engine::BezierPath* center = runway ? PathOf(runway->PathCenterCreator()) : nullptr;
  if (!center) return false;
  direction = center->TangentAtDistance(along);
  // For a path along +z this gives +x, the right hand. A vertical direction gives a zero vector
  // that cannot be normalized, so the next line falls back to world x.
  glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), direction);
  side = glm::dot(side, side) > 1e-8f ? glm::normalize(side) : glm::vec3(1, 0, 0);
  point = center->PointAtDistance(along) + side * sideOffset;
  return true;
}

void LaneRunner::Place() {
  glm::vec3 point, direction;
  if (!PointOnRunway(distance, offset, point, direction)) return;
  transform().Position(point);
  transform().LookAt(point + direction);
}

void LaneRunner::OnFrame() {
  // Stands before the running check because a crash has already stopped the run.
  if (bumpLeft > 0) {
    // Thrown back by the crash, slowing down.
    const float step = std::min(bumpLeft, (bumpLeft * 6 + 0.5f) * engine::Time::DeltaTime());
    // The step shrinks with what is left, while its fixed 0.5 per second and the cap at bumpLeft
    // bring it to exactly 0. At 60 frames a second a bump of 0.9 starts with a step of about
    // 0.098.
    bumpLeft -= step;
    distance = std::max(0.f, distance - step);
    Place();
  }
  if (!running) return;
  const float dt = engine::Time::DeltaTime();
  const float target = static_cast<float>(lane) * laneWidth;
  const float step = laneWidth / laneChangeTime * dt;
  // Snaps to the lane within one step, so the offset does not swing about it. A lane of 2.33 in
  // 0.18 s at 60 frames a second is about 0.216 a frame.
  offset = std::abs(target - offset) <= step ? target : offset + (target > offset ? step : -step);
  distance += speed * dt;
  const float length = PathLength();
  // Tested before the obstacles, so reaching the end wins over a contact in the same frame.
  // Without a centre path the length is 0 and the run finishes in its first running frame.
  if (distance >= length) {
    distance = length;
    Place();
    End(RunResult::Finished);
    return;
  }
  Place();
  if (!obstacles) return;
  if (Blocked(distance, offset, radius)) End(RunResult::Crashed);
}

bool LaneRunner::Blocked(float along, float sideOffset, float reach) const {
  glm::vec3 at, direction;
  if (!obstacles || !PointOnRunway(along, sideOffset, at, direction)) return false;
  for (const auto& placed : obstacles->Obstacles()) {
    const LaneObstacle* obstacle = placed.object ? placed.object->GetComponent<LaneObstacle>() : nullptr;
    // The stretch test keeps out obstacles of another pass of the runway that crosses here.
    if (obstacle && obstacle->OnStretch(along) && obstacle->Touches(at, reach, height)) return true;
  }
  return false;
}

void LaneRunner::End(RunResult how) {
  running = false;
  result = how;
  if (how == RunResult::Crashed) bumpLeft = bump;
  if (animator) animator->SetTrigger(how == RunResult::Crashed ? "Stumble" : "Cheer");
  // Raised last, so a listener sees the final result and may call Begin at once without its reset
  // being overwritten.
  ended.Raise(how);
}
