#pragma once
#include <string>
#include <vector>

#include "runner/ObstacleSetting.h"
#include "runner/RunwayGenerator.h"

/// One authored runner level.
struct LevelItem {
  /// Shown to designers; not used when building.
  std::string levelname;
  /// The obstacles, in placing order.
  std::vector<ObstacleItem> obstacleSetting;
  Runway map;
  static void Describe(engine::FieldList<LevelItem>& f);
};
