#pragma once
#include <glm/glm.hpp>
#include <cstddef>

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

  /// Whether a runner standing at `feet`, `radius` round and `height` tall, touches the
  /// obstacle: within its footprint (grown by `radius`) and below its top, in the obstacle's axes.
  bool Touches(const glm::vec3& feet, float radius, float height = 1.8f) const;
  /// Whether a runner `along` the centre path is on the obstacle's own stretch of the runway, so
  /// that where the runway passes over itself an obstacle of one pass never stops the other.
  /// Always true when the runway had no centre path at placement.
  bool OnStretch(float along) const { return along >= stretchFrom && along <= stretchTo; }
  /// [Units: world units along the centre path] The stretch that OnStretch accepts.
  float StretchFrom() const { return stretchFrom; }
  float StretchTo() const { return stretchTo; }

  static void Describe(engine::FieldList<LaneObstacle>& f);

 protected:
  void OnCreate() override;

 private:
  glm::vec3 authoredScale{1};
  void FindStretch(const RunwayGenerator& runway, size_t segment);

  int rowCount = 1;
  float rowDistance = 0;
  float stretchFrom = -1e30f;
  float stretchTo = 1e30f;
};
