#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Registry.h"
#include "runner/ObstacleGenerator.h"
#include "toolkit/IEasyPool.h"

/// An obstacle that places itself on the runway from its level item's setting: on segment
/// `index`, at the lane marker `postion` names (turned with the segment, half round with
/// `flip`), moved by `offset` in the segment's axes and widened by `wide`. A row setting shows the
/// first `count` of its direct children named "part", `distance` apart along the runway.
///
/// Scaling and row layout start from the values the template gave, so a copy reused from the
/// pool is placed exactly as a fresh one. A setting naming a segment the runway does not have
/// hides the obstacle with a warning.
class LaneObstacle : public engine::Component, public IObstacleFilter, public INumberObstacle, public Pelmor::IEasyPool {
 public:
  /// [Units: world units] Half the footprint at scale 1 (x across the runway, z along it).
  glm::vec3 halfSize{0.6f, 0.6f, 0.6f};

  void Evaluate(engine::Transform& target, RunwayGenerator& runway, ObstacleGenerator& obstacleGenerator) override;
  void ObstaclePassNumber(int count, float distance, const ObstacleSettingNumber& obstacleSettingNumber) override;
  void OnOjbectUsing() override {}
  void OnOjbectRecycle() override {}

  /// Whether a circle of `radius` at the world point touches the footprint (height ignored).
  bool Touches(const glm::vec3& point, float radius) const;

  static void Describe(engine::FieldList<LaneObstacle>& f);

 protected:
  void OnCreate() override;

 private:
  glm::vec3 authoredScale{1};
  int rowCount = 1;
  float rowDistance = 0;
};
