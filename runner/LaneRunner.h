#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

namespace engine {
class Animator;
}
class PlayerInputController;
class RunwayGenerator;
class ObstacleGenerator;

/// How a run along the runway ended.
enum class RunResult { Running, Finished, Crashed };

/// Moves the player along the runway's centre lane path while the game runs, steered across the
/// three lanes by the input controller: a "left" or "right" word of the Drive scheme moves one
/// lane over, the joystick's sideways reach from the press point picks a lane (the centre one
/// within `joystickDeadZone`), and a hand movement slides the player sideways. Reaching the end of the path finishes the run; touching an obstacle ends it.
///
/// Distances are measured along the centre path; the side offset runs along the runway's right
/// hand (Up × the path's direction), one lane being the distance between the centre and left
/// lane paths at their start. Main thread only.
class LaneRunner : public engine::Component {
 public:
  /// [Units: world units per second] [Limit: > 0]
  float speed = 9;
  /// [Units: seconds] Time to move one lane over. [Limit: > 0]
  float laneChangeTime = 0.18f;
  /// [Units: world units per pixel] Sideways slide of the Hand and Drag schemes.
  float dragScale = 0.02f;
  /// [Units: pixels] Sideways reach of the Joystick scheme's stick that still means the centre lane.
  float joystickDeadZone = 24;
  /// [Units: world units] Reach of the player for obstacle contacts.
  float radius = 0.45f;
  /// [Units: world units] Height of the player above its feet, for obstacle contacts.
  float height = 1.8f;
  engine::Ref<RunwayGenerator> runway;
  engine::Ref<ObstacleGenerator> obstacles;
  /// Reads the input of this controller; PlayerInputController::instance when not set.
  engine::Ref<PlayerInputController> input;
  /// The player's model; triggered "Jog" when the run starts, "Stumble" on a crash and "Cheer"
  /// at the finish. Optional.
  engine::Ref<engine::Animator> animator;
  /// [Units: world units] How far a crash throws the player back along the runway.
  float bump = 0.9f;

  /// Raised when the lane aimed at changes, with the new one.
  engine::Event<int> laneChanged;

  /// Raised once when the run ends, with its result.
  engine::Event<RunResult> ended;

  /// Puts the player at the start of the runway's centre path, in the centre lane.
  void Begin();
  /// Starts or stops moving along the path.
  void Run(bool on);

  RunResult Result() const { return result; }
  /// [Units: world units] How far along the centre path the player is.
  float Distance() const { return distance; }
  /// The lane aimed at: -1 left, 0 centre, 1 right.
  int Lane() const { return lane; }
  /// [Units: world units] Sideways offset now (positive to the right).
  float Offset() const { return offset; }
  float LaneWidth() const { return laneWidth; }
  /// [Units: world units] Length of the centre path, 0 without one.
  float PathLength() const;
  /// Where a runner `offset` to the right of the centre path stands at `along` on it, and the
  /// direction it runs there; false without a centre path.
  bool PointOnRunway(float along, float sideOffset, glm::vec3& point, glm::vec3& direction) const;

  /// Whether a runner `along` the centre path and `sideOffset` to its right, reaching `reach`
  /// round, would touch an obstacle of that stretch of the runway.
  bool Blocked(float along, float sideOffset, float reach) const;

  static void Describe(engine::FieldList<LaneRunner>& f);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Listen();
  void Place();
  void SteerTo(int newLane);
  void End(RunResult how);

  float distance = 0;
  int lane = 0;
  float offset = 0;
  float laneWidth = 7.f / 3;
  float bumpLeft = 0;
  glm::vec2 pressedAt{0};
  bool running = false;
  bool listening = false;
  RunResult result = RunResult::Running;
};
