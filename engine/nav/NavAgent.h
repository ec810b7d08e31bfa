#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Registry.h"

namespace engine {

class NavSurface;

/// Walks its object over the navigation surface (NavSurface) as a member of the crowd: it plans
/// a path to its destination, steers around walls and other agents, and writes the transform's
/// position in FrameStage::Navigation. It turns the transform about the vertical axis towards
/// its velocity at `AngularSpeed`.
///
/// While active and enabled the agent is in the crowd: it enters placed on the nearest
/// walkable point (within the surface's placementDistance; farther away it waits, trying again
/// each frame, until a surface is near). Disabled, or its object inactive, it leaves the crowd
/// and forgets its path, keeping its destination for when it comes back. Moving the transform
/// from outside places the agent at the new point, as `Warp` does.
class NavAgent final : public Component {
 public:
  /// [Units: m/s] [Limit: >= 0]
  float Speed() const { return speed_; }
  void Speed(float speed);
  /// [Units: degrees/s] [Limit: >= 0] How fast the transform turns towards the velocity.
  float AngularSpeed() const { return angularSpeed_; }
  void AngularSpeed(float degreesPerSecond);
  /// [Units: m/s²] [Limit: >= 0]
  float Acceleration() const { return acceleration_; }
  void Acceleration(float acceleration);
  /// [Units: m] [Limit: >= 0.01] Room kept from other agents; changeable at any time.
  float Radius() const { return radius_; }
  void Radius(float radius);
  /// [Units: m] [Limit: >= 0] When above 0, the room the crowd keeps round this agent in place
  /// of `Radius` (avoiding others, pushing apart, arriving next to them), so that a long body
  /// keeps its distance while `Radius` stays what the content gives it. 0 keeps `Radius`.
  float Spacing() const { return spacing_; }
  void Spacing(float spacing);
  /// [Units: m] The room the crowd keeps: `Spacing` when set, else `Radius`.
  float CrowdRadius() const;
  /// [Units: m] [Limit: >= 0.01]
  float Height() const { return height_; }
  void Height(float height);
  /// [Units: m] [Limit: >= 0] The agent stops once its path to the destination is this short
  /// (a few centimetres at least).
  float StoppingDistance() const { return stoppingDistance_; }
  void StoppingDistance(float distance);

  /// The last destination asked for (the agent's position until one is set).
  glm::vec3 Destination() const;
  /// Plans a path to the walkable point nearest `target` and walks it, unless stopped. A target
  /// off the surface leads to the nearest point of the surface. Set while out of the crowd it is
  /// taken up when the agent enters.
  void Destination(const glm::vec3& target);
  /// A stopped agent halts where it is and keeps its destination; clearing the flag walks on.
  bool IsStopped() const { return stopped_; }
  void IsStopped(bool stopped);

  /// [Units: m/s] Current velocity; zero out of the crowd.
  glm::vec3 Velocity() const;
  /// [Units: m] Length of the path left to the destination; the straight distance to it while
  /// no path is walked (being planned, stopped, arrived, out of the crowd); 0 before any
  /// destination was set.
  float RemainingDistance() const;
  /// Whether the agent has a destination it has not reached yet and a path towards it.
  bool HasPath() const;
  /// Whether the agent is in the crowd, placed on the surface.
  bool OnSurface() const;
  /// Asks for the cache lines of the agent's own fields (its settings and its crowd state, from
  /// speed_ to warnedUnplaced_), ahead of use, so that a walk over many agents, or a caller
  /// waiting for other memory too, waits once.
  void Prefetch() const {
    __builtin_prefetch(&speed_);
    __builtin_prefetch(&crowdIndex_);
    __builtin_prefetch(&warnedUnplaced_);
  }
  /// Moves the agent to the walkable point nearest `position` at once, keeping its destination
  /// and stopped flag. Out of the crowd, or with no surface near, only the transform moves and
  /// the result is false.
  bool Warp(const glm::vec3& position);

  static void Describe(FieldList<NavAgent>& fields);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class NavSurface;

  NavSurface* Surface() const;

  float speed_ = 3.5f;
  float angularSpeed_ = 120.0f;
  float acceleration_ = 8.0f;
  float radius_ = 0.25f;
  float spacing_ = 0.0f;
  float height_ = 2.0f;
  float stoppingDistance_ = 0.0f;

  glm::vec3 destination_{0};
  bool hasDestination_ = false;  // set, and not reached yet
  bool everDestination_ = false;
  bool stopped_ = false;
  glm::vec3 target_{0};           // the destination as placed on the surface
  bool targetPlaced_ = false;

  int crowdIndex_ = -1;
  float crowdSpeed_ = 0;     // the speed limit the crowd has, lowered while braking
  bool crowdAvoids_ = true;  // off on the last stretch to the destination
  uint32_t crowdGeneration_ = 0;
  glm::vec3 placedPosition_{0};  // where the crowd last put the transform
  bool warnedUnplaced_ = false;
};

}  // namespace engine
