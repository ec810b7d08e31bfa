/*
 * Stands an obstacle on its runway segment and answers whether a runner touches it. Evaluate finds
 * the obstacle's own entry in the generator's list, sets position, rotation and scale from it, and
 * then has FindStretch work out which part of the centre path it covers. ObstaclePassNumber lays
 * out the row, whose count and spacing lengthen both that stretch and the box that Touches tests.
 * The stretch is a stored result, so it describes the transform and row as they were when Evaluate
 * ran.
 */
#include "runner/LaneObstacle.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/path/PathHolder.h"
#include "runner/RunwayGenerator.h"

HERD_REGISTER_COMPONENT(LaneObstacle);

void LaneObstacle::Describe(engine::FieldList<LaneObstacle>& f) { f.Field("halfSize", &LaneObstacle::halfSize, engine::Limit::Between(0, 1e4)); }

// Kept before any placement widens the obstacle; Evaluate scales from this value each time.
void LaneObstacle::OnCreate() { authoredScale = transform().LocalScale(); }

void LaneObstacle::Evaluate(engine::Transform& target, RunwayGenerator& runway, ObstacleGenerator& obstacleGenerator) {
  const ObstacleGenerator::Placed* mine = nullptr;
  for (const auto& placed : obstacleGenerator.Obstacles())
    if (placed.object.Get() == &target.gameObject()) mine = &placed;
  // The generator must have listed this object before calling Evaluate, or it stays where it is.
  if (!mine) return;
  const LevelItem& level = obstacleGenerator.CurrentLevel();
  const ObstacleSetting& setting = level.obstacleSetting[mine->item].setting;
  const ObstacleSettingSimple& place = setting.Placement();
  if (place.index < 0 || place.index >= static_cast<int>(runway.Points.size())) {
    engine::Log::Warning("LaneObstacle: level '" + level.levelname + "' obstacle " + std::to_string(mine->item) +
                         " stands on segment " + std::to_string(place.index) + " of a runway of " +
                         std::to_string(runway.Points.size()) + "; hidden");
    target.gameObject().SetActive(false);
    return;
  }
  const size_t segment = static_cast<size_t>(place.index);
  glm::quat turn = runway.Segments()[segment] ? runway.Segments()[segment]->transform().Rotation() : glm::quat(1, 0, 0, 0);
  const glm::vec3 at = obstacleGenerator.PointsToPoint(runway.Points[segment], place.postion, place.index);
  // The offset is turned with the segment but not with the flip below, so a flipped obstacle keeps
  // its side of the lane and only faces the other way.
  target.Position(at + turn * place.offset);
  if (place.flip) turn = turn * glm::angleAxis(glm::radians(180.f), glm::vec3(0, 1, 0));
  target.Rotation(turn);
  glm::vec3 scale = authoredScale;
  // A width of 0 or less keeps the authored one. With authored x 1 and wide 2, a reused copy gets
  // 2 again, where scaling its current value would give 4.
  if (place.wide > 0) scale.x *= place.wide;
  target.LocalScale(scale);
  // Resets a row left from an earlier use of this copy to a single part.
  if (setting.filterType == ObstacleSetting::FilterType::Simple) ObstaclePassNumber(1, 0, setting.number);
  // Comes last because it measures the position, rotation and scale set above.
  FindStretch(runway, segment);
}

void LaneObstacle::FindStretch(const RunwayGenerator& runway, size_t segment) {
  // These bounds accept every distance, and they stay when the segment has no distance on the
  // centre path or there is no such path.
  stretchFrom = -1e30f;
  stretchTo = 1e30f;
  const float at = runway.CenterDistanceOf(segment);
  const engine::PathHolder* holder = runway.PathCenterCreator();
  const engine::BezierPath* center = holder ? holder->Path() : nullptr;
  if (at < 0 || !center) return;
  // The footprint's corners measured along the path's direction at the segment's marker: exact
  // on a straight, and the slack covers the curve of a bend.
  const glm::vec3 origin = center->PointAtDistance(at);
  const glm::vec3 direction = center->TangentAtDistance(at);
  const glm::vec3 scale = transform().LossyScale();
  const float halfX = halfSize.x * std::abs(scale.x), halfZ = halfSize.z * std::abs(scale.z);
  const float rowLength = static_cast<float>(rowCount - 1) * rowDistance;
  float lo = 1e30f, hi = -1e30f;
  // All four corners are needed because a flipped obstacle's row runs back along the path. On a
  // straight at distance 20, with half length 0.6 and 3 parts 2 apart, the corners reach from -0.6
  // to 4.6, and with the slack the stretch is 17.9 to 26.1; flipped, it is 13.9 to 22.1.
  for (float x : {-halfX, halfX})
    for (float z : {-halfZ, rowLength + halfZ}) {
      const glm::vec3 corner = transform().Position() + transform().Rotation() * glm::vec3(x, 0, z);
      const float d = glm::dot(corner - origin, direction);
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  constexpr float kSlack = 1.5f;
  stretchFrom = at + lo - kSlack;
  stretchTo = at + hi + kSlack;
}

void LaneObstacle::ObstaclePassNumber(int count, float distance, const ObstacleSettingNumber& obstacleSettingNumber) {
  (void)obstacleSettingNumber;
  std::vector<engine::Transform*> parts;
  for (size_t i = 0; i < transform().ChildCount(); ++i)
    if (transform().GetChild(i).gameObject().Name() == "part") parts.push_back(&transform().GetChild(i));
  rowCount = std::max(1, count);
  rowDistance = std::max(0.f, distance);
  if (!parts.empty() && rowCount > static_cast<int>(parts.size())) {
    engine::Log::Warning("LaneObstacle on '" + gameObject().Name() + "': a row of " + std::to_string(rowCount) +
                         " but only " + std::to_string(parts.size()) + " parts; showing " +
                         std::to_string(parts.size()));
    // Shortens the footprint to the parts that can be shown. An obstacle without parts skips this
    // and keeps the full count, so its footprint still has the row's length.
    rowCount = static_cast<int>(parts.size());
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool shown = static_cast<int>(i) < rowCount;
    parts[i]->gameObject().SetActive(shown);
    // Along the runway: the local distance undoes the obstacle's own length scale.
    const float z = static_cast<float>(i) * rowDistance / std::max(transform().LocalScale().z, 1e-6f);
    if (shown) parts[i]->LocalPosition({0, parts[i]->LocalPosition().y, z});
  }
}

bool LaneObstacle::Touches(const glm::vec3& feet, float radius, float height) const {
  if (!gameObject().ActiveInHierarchy()) return false;
  // Undoes position and rotation but not scale, so local stays in world units and the half sizes
  // below are scaled instead.
  const glm::vec3 local = glm::inverse(transform().Rotation()) * (feet - transform().Position());
  const glm::vec3 scale = transform().LossyScale();
  // The obstacle stands on its origin and rises 2 * halfSize.y.
  const float top = 2 * halfSize.y * std::abs(scale.y);
  // With halfSize.y 0.6 at scale 1 the top is 1.2: feet at 1.2 or higher pass over, and a head at
  // or below the base passes under.
  if (local.y >= top || local.y + height <= 0) return false;
  const float halfX = halfSize.x * std::abs(scale.x) + radius;
  const float halfZ = halfSize.z * std::abs(scale.z) + radius;
  const float rowLength = static_cast<float>(rowCount - 1) * rowDistance;
  // The row counts as one unbroken box, so the gaps between its parts block as well.
  return std::abs(local.x) <= halfX && local.z >= -halfZ && local.z <= rowLength + halfZ;
}
