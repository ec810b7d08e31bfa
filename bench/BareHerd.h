#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Application;
class NavAgent;
}  // namespace engine

namespace herd::bench {

/// The navigation and trigger work of a level in play done directly on Detour and Bullet, as a
/// baseline for the engine's cost: a Detour crowd on a tile Recast builds from the same floors
/// and carving obstacles with the same settings, its agents and avoidance tuned as the engine
/// tunes them; and one Bullet collision object per animal (its capsule, following its crowd
/// agent) and per solid collider of the scene, pairs with a capsule tested with the same exact
/// overlap test, a new overlap counted once.
///
/// Each animal's agent takes the destinations the game's agent is given (`Mirror`, outside the
/// timed part), so the crowd carries the same walkers as the game's; an agent leaves the crowd
/// and a capsule the world when the game's do (an eaten animal), so both sides carry the same.
class BareHerd {
 public:
  /// Built from the application's scene as it stands: its floors, obstacles, solid colliders
  /// and the active agents with their capsule triggers.
  explicit BareHerd(engine::Application& app);
  ~BareHerd();
  BareHerd(const BareHerd&) = delete;
  BareHerd& operator=(const BareHerd&) = delete;

  /// Gives each agent the destination and the crowd room the game's agent has now, when they
  /// changed.
  void Mirror();
  /// One frame: the crowd's update, the capsules moved to their agents, collision detection.
  void Step(float dt);

  /// Agents in the crowd now.
  int Agents() const;
  /// Objects in Bullet's world now.
  int Objects() const;
  /// Overlaps that started since the baseline was built.
  long NewOverlaps() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace herd::bench
