#include "puzzle/LevelControllerPuzzle.h"

#include <algorithm>
#include <string>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "toolkit/ILevelBuild.h"
#include "toolkit/PelmorExtensions.h"

namespace {
constexpr const char* kLevelIndexKey = "levelIndex";
constexpr const char* kClearanceKey = "Clearance";
}  // namespace

HERD_REGISTER_COMPONENT(LevelControllerPuzzle);

void LevelControllerPuzzle::CheckContent(const engine::ContentCheck& check) const {
  if (levelList.empty()) check.Fail("levelList", "expected at least one level (Put some level information)");
}

void LevelControllerPuzzle::Describe(engine::FieldList<LevelControllerPuzzle>& f) {
  f.Field("debugOpen", &LevelControllerPuzzle::debugOpen)
      .Field("deleteAll", &LevelControllerPuzzle::deleteAll)
      .Field("loopLevel", &LevelControllerPuzzle::loopLevel)
      .Field("passLevelOne", &LevelControllerPuzzle::passLevelOne)
      .Field("Clearance", &LevelControllerPuzzle::Clearance)
      .Field("OutLevelWhenClearance", &LevelControllerPuzzle::OutLevelWhenClearance)
      .Field("fullFps", &LevelControllerPuzzle::fullFps)
      .Field("gameCtrl", &LevelControllerPuzzle::gameCtrl)
      .Field("levelIndex", &LevelControllerPuzzle::levelIndex)
      .Field("levelList", &LevelControllerPuzzle::levelList);
}

void LevelControllerPuzzle::OnCreate() {
  if (deleteAll) engine::Prefs::DeleteAll();
  engine::Application& app = engine::Application::Current();
  if (fullFps) app.TargetFrameRate(-1);
  const glm::ivec2 screen = app.ScreenSize();
  engine::Log::Info(std::to_string(screen.x) + " x " + std::to_string(screen.y));
  instance = *this;

  if (StartLevel) {
    levelIndex = *StartLevel;
  } else if (!deleteAll) {
    const int stored = engine::Prefs::GetInt(kLevelIndexKey);
    levelIndex = stored >= 1 ? stored : 0;
  }
  Clearance = engine::Prefs::GetInt(kClearanceKey) > 0;
  if (Clearance) {
    RemoveOutLevels();
    ReloadLevels();
  }
  if (KeepIndexInList("restored") && !StartLevel) engine::Prefs::SetInt(kLevelIndexKey, levelIndex);
}

void LevelControllerPuzzle::RemoveOutLevels() {
  for (int position : OutLevelWhenClearance) {
    if (position < 0 || position >= static_cast<int>(levelList.size())) {
      engine::Log::Warning("LevelControllerPuzzle: OutLevelWhenClearance position " + std::to_string(position) +
                           " is outside the level list of " + std::to_string(levelList.size()) +
                           " entries; skipped");
      continue;
    }
    levelList.erase(levelList.begin() + position);
  }
}

void LevelControllerPuzzle::ReloadLevels() {
  if (!Clearance) RemoveOutLevels();
  std::vector<LevelItemPuzzle> shuffled = levelList;
  Pelmor::PelmorExtensions::Shuffle(shuffled, Clearance ? 11 : 10, false);
  levelList = std::move(shuffled);
}

int LevelControllerPuzzle::WrapIndex() const {
  if (!loopLevel) return static_cast<int>(levelList.size()) - 1;
  return passLevelOne ? 1 : 0;
}

bool LevelControllerPuzzle::KeepIndexInList(std::string_view when) {
  const int count = static_cast<int>(levelList.size());
  if (count == 0 || (levelIndex >= 0 && levelIndex < count)) return false;
  const int was = levelIndex;
  levelIndex = std::clamp(WrapIndex(), 0, count - 1);
  engine::Log::Warning("LevelControllerPuzzle: " + std::string(when) + " levelIndex " + std::to_string(was) +
                       " is outside the level list of " + std::to_string(count) + " entries; using " +
                       std::to_string(levelIndex));
  return true;
}

int LevelControllerPuzzle::LevelUp() {
  // With no level there is no index to advance to: wrapping would store -1 and a clearance.
  if (levelList.empty()) {
    engine::Log::Error("Put some level information");
    return levelIndex;
  }
  StartLevel.reset();
  ++levelIndex;
  if (levelIndex >= static_cast<int>(levelList.size())) {
    ReloadLevels();
    Clearance = true;
    levelIndex = WrapIndex();
    engine::Prefs::SetInt(kClearanceKey, 1);
  }
  KeepIndexInList("wrapped");
  engine::Prefs::SetInt(kLevelIndexKey, levelIndex);
  return levelIndex;
}

void LevelControllerPuzzle::BuildLevel() { Build(false); }

void LevelControllerPuzzle::BuildLevelEditor() { Build(true); }

void LevelControllerPuzzle::Build(bool editor) {
  if (levelList.empty()) {
    engine::Log::Error("Put some level information");
    return;
  }
  if (KeepIndexInList("building with") && !StartLevel) engine::Prefs::SetInt(kLevelIndexKey, levelIndex);
  // A copy: the game controller may advance or reshuffle the list while it builds.
  const LevelItemPuzzle entry = levelList[static_cast<size_t>(levelIndex)];
  Rand = Pelmor::SeededRandom(entry.seed);
  if (!gameCtrl) return;
  Pelmor::ILevelBuild* build = gameCtrl->GetComponent<Pelmor::ILevelBuild>();
  if (!build) return;
  build->BeforeBuild(entry, editor);
  build->GameBuild(editor);
}

void LevelControllerPuzzle::AddEmptyLevel() {
  levelList.clear();
  for (int i = 1; i <= 50; ++i) {
    LevelItemPuzzle item;
    item.levelname = "Level " + std::to_string(i);
    levelList.push_back(std::move(item));
  }
}
