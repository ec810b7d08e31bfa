#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "runner/LevelItem.h"

namespace engine {
class Transform;
}
class ObstacleGenerator;

/// Implemented by an obstacle's component to place itself once the runway is laid.
class IObstacleFilter {
 public:
  virtual ~IObstacleFilter() = default;
  virtual void Evaluate(engine::Transform& target, RunwayGenerator& runway, ObstacleGenerator& obstacleGenerator) = 0;
};

/// Implemented by an obstacle's component that stands as a row of `count`, `distance` apart.
class INumberObstacle {
 public:
  virtual ~INumberObstacle() = default;
  virtual void ObstaclePassNumber(int count, float distance, const ObstacleSettingNumber& obstacleSettingNumber) = 0;
};

/// Puts a runner level's obstacles into the scene, under its child "Generated Obstacles": from
/// the object pool (Pelmor::DictPool) during play, by plain instantiation while editing. It does
/// not move them; their components place themselves through `PointsToPoint`.
///
/// Every play-mode Generate hands the previous container's copies back to the pool and queues
/// the emptied container for destruction; a container going away is never found again, so a
/// second Generate in the same frame starts a fresh one and no copy is left out of the pool.
/// Main thread only.
class ObstacleGenerator : public engine::Component {
 public:
  static constexpr const char* TileName = "Generated Obstacles";

  /// Clears the previous obstacles and instantiates the level's, in list order; an item without
  /// a template is skipped with a warning naming the level and its place in the list.
  ObstacleGenerator& Generate(const LevelItem& level, RunwayGenerator& runway, bool editor);

  /// World position of a lane marker of one segment's record: the first left, right or centre
  /// marker, or for Random a seeded point within the runway width around the centre marker
  /// (seed: `index` + the level's runway seed). Any other value reads as Center. Throws
  /// std::invalid_argument when the lane asked for has no live marker.
  glm::vec3 PointsToPoint(const Points& point, ObstaclePosition obP, int index) const;

  /// The obstacles of the last Generate, one per placed item, with the item each came from.
  struct Placed {
    engine::Ref<engine::GameObject> object;
    size_t item;
  };
  const std::vector<Placed>& Obstacles() const { return placed; }
  const LevelItem& CurrentLevel() const { return currentLevel; }
  float RunWayWide() const { return runWayWide; }

  static void Describe(engine::FieldList<ObstacleGenerator>&) {}

 private:
  glm::vec3 PointToRandom(const glm::vec3& pos, int seed) const;

  float runWayWide = 7;
  engine::Ref<RunwayGenerator> currentRunway;
  LevelItem currentLevel;
  std::vector<Placed> placed;
};
