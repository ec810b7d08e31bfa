/*
 * Keeps the player's place in the level list and builds the level it names. OnCreate picks the
 * starting index, LevelUp moves it on, and both use KeepIndexInList to bring it into the list and
 * store the correction. Build then seeds the shared random generator and passes one level to the
 * runway, the obstacles and the game controller, in that order. Outside code reaches the running
 * controller through the static instance, as the random utilities do for their fallback generator.
 */
#include "runner/LevelController.h"

#include <algorithm>
#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "runner/MapManager.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunwayGenerator.h"
#include "toolkit/Common.h"

HERD_REGISTER_COMPONENT(LevelController);

namespace {
constexpr const char* kLevelIndexKey = "levelIndex";

// The running level's generator is the fallback of the toolkit's generator-taking draws.
[[maybe_unused]] const bool levelGeneratorSet = [] {
  Helper::Common::LevelGenerator = []() -> Pelmor::SeededRandom* {
    return LevelController::instance ? &LevelController::instance->Rand : nullptr;
  };
  return true;
}();
}  // namespace

void LevelController::Describe(engine::FieldList<LevelController>& f) {
  f.Field("deleteAll", &LevelController::deleteAll)
      .Field("loopLevel", &LevelController::loopLevel)
      .Field("passLevelOne", &LevelController::passLevelOne)
      .Field("map", &LevelController::map)
      .Field("gameCtrl", &LevelController::gameCtrl)
      .Field("obstacleCtrl", &LevelController::obstacleCtrl)
      .Field("levelIndex", &LevelController::levelIndex, engine::Limit::AtLeast(0))
      .Field("levelList", &LevelController::levelList);
}

namespace {
/// "an index into the 5 <what> (0 to 4)".
std::string IndexInto(int count, const std::string& what) {
  return "an index into the " + std::to_string(count) + " " + what + " (0 to " + std::to_string(count - 1) + ")";
}
}  // namespace

void LevelController::CheckContent(const engine::ContentCheck& check) const {
  const int count = static_cast<int>(levelList.size());
  // Only the upper end is tested, as the field's limit in Describe covers negative values. An
  // empty list is let through here and reported by Build.
  if (count > 0 && levelIndex >= count)
    check.Fail("levelIndex", "expected " + IndexInto(count, "levels of levelList") + ", got " + std::to_string(levelIndex));
  for (size_t i = 0; i < levelList.size(); ++i) {
    const LevelItem& level = levelList[i];
    for (size_t o = 0; o < level.obstacleSetting.size(); ++o) {
      const ObstacleSetting& setting = level.obstacleSetting[o].setting;
      const int segment = setting.Placement().index;
      // Valid segments run from 0 to length - 1, so on a runway of 5 an index of 5 is refused.
      if (segment < level.map.length) continue;
      const std::string field = "levelList[" + std::to_string(i) + "].obstacleSetting[" + std::to_string(o) + "].setting." +
                                (setting.filterType == ObstacleSetting::FilterType::Number ? "number" : "simple") + ".index";
      check.Fail(field, "expected " +
                            (level.map.length > 0 ? IndexInto(level.map.length, "segments of the level's runway")
                                                  : std::string("a segment of the level's runway, which has none")) +
                            ", got " + std::to_string(segment));
    }
  }
}

void LevelController::OnCreate() {
  instance = *this;
  // With deleteAll on, the authored levelIndex stands. Otherwise the stored index replaces it, and
  // a stored value below 1 means level 0.
  if (deleteAll) {
    engine::Prefs::DeleteAll();
    engine::Log::Warning("LevelController on '" + gameObject().Name() +
                         "': deleteAll is on; the preferences store was cleared");
  } else if (!StartLevel) {
    const int stored = engine::Prefs::GetInt(kLevelIndexKey);
    levelIndex = stored >= 1 ? stored : 0;
  }
  // Comes after both branches so that a chosen level wins over the stored and the authored index,
  // and before the range check so that it is checked too.
  if (StartLevel) levelIndex = *StartLevel;
  KeepIndexInList("restored");
}

int LevelController::WrapIndex() const {
  // With 5 levels the result is 4 without looping, 1 with looping and passLevelOne, and 0 with
  // looping alone. It may lie outside a list of fewer than two levels, so KeepIndexInList clamps
  // it.
  if (!loopLevel) return static_cast<int>(levelList.size()) - 1;
  return passLevelOne ? 1 : 0;
}

bool LevelController::KeepIndexInList(std::string_view when) {
  const int count = static_cast<int>(levelList.size());
  // An empty list has to leave here, as the clamp below would get an upper bound of -1, which
  // std::clamp does not allow.
  if (count == 0 || (levelIndex >= 0 && levelIndex < count)) return false;
  const int was = levelIndex;
  // Follows the wrap rule and not the nearest level: index 7 in a list of 3 becomes 1 when looping
  // with passLevelOne.
  levelIndex = std::clamp(WrapIndex(), 0, count - 1);
  if (!StartLevel) engine::Prefs::SetInt(kLevelIndexKey, levelIndex);
  engine::Log::Warning("LevelController: " + std::string(when) + " levelIndex " + std::to_string(was) +
                       " is outside the level list of " + std::to_string(count) + " levels; using " +
                       std::to_string(levelIndex));
  return true;
}

int LevelController::LevelUp() {
  // Cleared first, because KeepIndexInList stores nothing while a start level is set.
  StartLevel.reset();
  ++levelIndex;
  if (levelIndex >= static_cast<int>(levelList.size())) levelIndex = WrapIndex();
  // A list of one level wraps to an index it does not have when passLevelOne is set.
  if (!KeepIndexInList("wrapped")) engine::Prefs::SetInt(kLevelIndexKey, levelIndex);
  return levelIndex;
}

const LevelItem* LevelController::CurrentLevel() const {
  if (levelList.empty()) return nullptr;
  // Clamps for this call only and leaves levelIndex as it is. The pointer goes into levelList, so
  // a change to the list can make it invalid.
  return &levelList[static_cast<size_t>(std::clamp(levelIndex, 0, static_cast<int>(levelList.size()) - 1))];
}

void LevelController::BuildLevel() { Build(false); }
void LevelController::BuildLevelEditor() { Build(true); }

void LevelController::Build(bool editor) {
  if (levelList.empty()) {
    engine::Log::Error("Put some level information");
    return;
  }
  if (!map) {
    engine::Log::Error("No RunwayGenerator");
    return;
  }
  // levelIndex is public and may have been set since creation, so it is checked again before it is
  // used as an index.
  KeepIndexInList("building with");
  // A copy: the game controller may change the list while it builds.
  const LevelItem item = levelList[static_cast<size_t>(levelIndex)];
  // Seeded before the generators run, so draws from Rand during a build start from the same state
  // each time the level is built.
  Rand = Pelmor::SeededRandom(item.map.seed);
  // The runway comes first because the obstacle generator and the game controller are both handed
  // it to work on.
  map->Generate(item.map, editor);
  if (obstacleCtrl) obstacleCtrl->Generate(item, *map, editor);
  if (gameCtrl) gameCtrl->GameBuild(item, *map, editor);
}
