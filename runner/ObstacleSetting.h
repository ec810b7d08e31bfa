#pragma once
#include <glm/glm.hpp>

#include "engine/Content.h"
#include "engine/Registry.h"

/// Where on a segment an obstacle stands.
enum class ObstaclePosition {
  /// A seeded point within a square of the runway width around the centre lane.
  Random = 0,
  Left = 1,
  Right = 2,
  Center = 3,
};

template <>
struct engine::EnumNames<ObstaclePosition> {
  static const std::vector<std::pair<std::string_view, ObstaclePosition>>& Names();
};

/// The authored placement of one obstacle, read by the obstacle's own components.
struct ObstacleSettingSimple {
  /// The runway segment it stands on.
  int index = 0;
  ObstaclePosition postion = ObstaclePosition::Center;
  /// Turned half round, facing the runner.
  bool flip = false;
  /// [Limit: >= 0] Width factor; 0 keeps the template's width.
  float wide = 0;
  /// [Units: world units] Added in the segment's own axes.
  glm::vec3 offset{0};
  static void Describe(engine::FieldList<ObstacleSettingSimple>& f);
};

/// A row of the same obstacle: `count` of them, `distance` apart along the runway.
struct ObstacleSettingNumber : ObstacleSettingSimple {
  int count = 1;
  /// [Units: world units]
  float distance = 0;
  static void Describe(engine::FieldList<ObstacleSettingNumber>& f);
};

struct ObstacleSetting {
  /// Which of the two records applies.
  enum class FilterType { Simple = 0, Number = 1 };
  FilterType filterType = FilterType::Simple;
  ObstacleSettingSimple simple;
  ObstacleSettingNumber number;
  static void Describe(engine::FieldList<ObstacleSetting>& f);
  /// The record that applies.
  const ObstacleSettingSimple& Placement() const {
    return filterType == FilterType::Number ? number : simple;
  }
};

template <>
struct engine::EnumNames<ObstacleSetting::FilterType> {
  static const std::vector<std::pair<std::string_view, ObstacleSetting::FilterType>>& Names();
};

/// One obstacle of a level.
struct ObstacleItem {
  engine::TemplateRef obj;
  ObstacleSetting setting;
  static void Describe(engine::FieldList<ObstacleItem>& f);
};
