/*
 * Lists the fields and enum names by which authored level data is described to the engine, with
 * the ranges for its numbers. The lists nest: a LevelItem holds ObstacleItems, each with an
 * ObstacleSetting that carries both a simple and a number record. DescribePlacement supplies the
 * fields those two records share.
 */
#include "runner/ObstacleSetting.h"

#include "runner/LevelItem.h"

const std::vector<std::pair<std::string_view, ObstaclePosition>>& engine::EnumNames<ObstaclePosition>::Names() {
  // Built on the first call, so it is ready even for a caller that runs during static
  // initialization.
  static const std::vector<std::pair<std::string_view, ObstaclePosition>> names = {
      {"Random", ObstaclePosition::Random},
      {"Left", ObstaclePosition::Left},
      {"Right", ObstaclePosition::Right},
      {"Center", ObstaclePosition::Center}};
  return names;
}

const std::vector<std::pair<std::string_view, ObstacleSetting::FilterType>>&
engine::EnumNames<ObstacleSetting::FilterType>::Names() {
  static const std::vector<std::pair<std::string_view, ObstacleSetting::FilterType>> names = {
      {"Simple", ObstacleSetting::FilterType::Simple}, {"Number", ObstacleSetting::FilterType::Number}};
  return names;
}

namespace {

// The placement fields, shared by the simple record and the row record that extends it.
template <class T>
engine::FieldList<T>& DescribePlacement(engine::FieldList<T>& f) {
  // Returns the list so that a caller can chain its own fields after the shared ones, as
  // ObstacleSettingNumber does.
  return f.Field("index", &T::index, engine::Limit::Between(0, Runway::kMaxLength))
      .Field("postion", &T::postion)
      .Field("flip", &T::flip)
      .Field("wide", &T::wide, engine::Limit::Between(0, 1e4))
      .Field("offset", &T::offset, engine::Limit::Between(-1e4, 1e4));
}

}  // namespace

void ObstacleSettingSimple::Describe(engine::FieldList<ObstacleSettingSimple>& f) { DescribePlacement(f); }

void ObstacleSettingNumber::Describe(engine::FieldList<ObstacleSettingNumber>& f) {
  DescribePlacement(f).Field("count", &ObstacleSettingNumber::count, engine::Limit::Between(0, 1000)).Field("distance", &ObstacleSettingNumber::distance, engine::Limit::Between(0, 1e4));
}

void ObstacleSetting::Describe(engine::FieldList<ObstacleSetting>& f) {
  // Both records are listed whatever filterType says, and Placement() picks one: with Number, an
  // index of 4 in number counts and the index in simple is ignored.
  f.Field("filterType", &ObstacleSetting::filterType)
      .Field("simple", &ObstacleSetting::simple)
      .Field("number", &ObstacleSetting::number);
}

void ObstacleItem::Describe(engine::FieldList<ObstacleItem>& f) {
  f.Field("obj", &ObstacleItem::obj).Field("setting", &ObstacleItem::setting);
}

void LevelItem::Describe(engine::FieldList<LevelItem>& f) {
  f.Field("levelname", &LevelItem::levelname)
      .Field("obstacleSetting", &LevelItem::obstacleSetting)
      .Field("map", &LevelItem::map);
}
