/*
 * Restores the player's place in the level list, advances it and hands the current entry to the
 * game controller. OnCreate settles index, cleared flag and list order; later LevelUp moves the
 * index and Build reads the entry it names. TrimFor works out the removals for both the live list
 * and the ListAfterClearance preview. ReloadLevels acts on the value Clearance has when it is
 * called, so the order of the two matters.
 */
#include "puzzle/LevelControllerPuzzle.h"

#include <algorithm>
#include <string>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/ILevelBuild.h"
#include "toolkit/PelmorExtensions.h"

namespace {
constexpr const char* kLevelIndexKey = "levelIndex";
constexpr const char* kClearanceKey = "Clearance";
}  // namespace

HERD_REGISTER_COMPONENT(LevelControllerPuzzle);

void LevelControllerPuzzle::CheckContent(const engine::ContentCheck& check) const {
  if (levelList.empty()) check.Fail("levelList", "expected at least one level (Put some level information)");
  const int count = static_cast<int>(levelList.size());
  if (levelIndex >= count)
    check.Fail("levelIndex", "expected an index into the " + std::to_string(count) + " levels of levelList (0 to " +
                                 std::to_string(count - 1) + "), got " + std::to_string(levelIndex));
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
      .Field("levelIndex", &LevelControllerPuzzle::levelIndex, engine::Limit::AtLeast(0))
      .Field("levelList", &LevelControllerPuzzle::levelList);
}

void LevelControllerPuzzle::OnCreate() {
  if (deleteAll) engine::Prefs::DeleteAll();
  engine::Application& app = engine::Application::Current();
  if (fullFps) app.TargetFrameRate(-1);
  const glm::ivec2 screen = app.ScreenSize();
  engine::Log::Info(std::to_string(screen.x) + " x " + std::to_string(screen.y));
  instance = *this;

  // StartLevel wins over the stored index; with deleteAll on and no StartLevel, the authored
  // levelIndex stays as it is.
  if (StartLevel) {
    levelIndex = *StartLevel;
  } else if (!deleteAll) {
    const int stored = engine::Prefs::GetInt(kLevelIndexKey);
    levelIndex = stored >= 1 ? stored : 0;
  }
  Clearance = engine::Prefs::GetInt(kClearanceKey) > 0;
  // The played order is not stored but redone from the authored list. ReloadLevels skips the trim
  // while Clearance is true, hence the separate call before it.
  if (Clearance) {
    RemoveOutLevels();
    ReloadLevels();
  }
  // Comes after the trim, which can leave a stored index past the end. The index is corrected in
  // either case; StartLevel only keeps the result out of the store.
  if (KeepIndexInList("restored") && !StartLevel) engine::Prefs::SetInt(kLevelIndexKey, levelIndex);
}

// Works on positions alone and leaves levelList unchanged. With count 5 and OutLevelWhenClearance
// {1, 1}, the first turn removes 1 and leaves 0, 2, 3, 4; the second removes 2, so kept is 0, 3,
// 4.
LevelControllerPuzzle::Trim LevelControllerPuzzle::TrimFor(int count) const {
  Trim trim;
  for (int i = 0; i < count; ++i) trim.kept.push_back(i);
  for (int position : OutLevelWhenClearance) {
    if (position < 0 || position >= static_cast<int>(trim.kept.size())) {
      trim.outside.push_back({position, static_cast<int>(trim.kept.size())});
      continue;
    }
    trim.removed.push_back(trim.kept[static_cast<size_t>(position)]);
    trim.kept.erase(trim.kept.begin() + position);
  }
  return trim;
}

// Run it once per authored list: a second call would apply the same positions to the shortened
// list and drop further levels.
void LevelControllerPuzzle::RemoveOutLevels() {
  const int count = static_cast<int>(levelList.size());
  const Trim trim = TrimFor(count);
  for (const Trim::Outside& out : trim.outside)
    engine::Log::Warning("LevelControllerPuzzle: OutLevelWhenClearance position " + std::to_string(out.position) +
                         " is outside the level list of " + std::to_string(out.entries) + " entries; skipped");
  std::vector<LevelItemPuzzle> kept;
  kept.reserve(trim.kept.size());
  for (int i : trim.kept) kept.push_back(std::move(levelList[static_cast<size_t>(i)]));
  levelList = std::move(kept);
}

// Expects the untrimmed list and works on copies. Its seeds must stay equal to those in
// ReloadLevels, or the preview differs from play.
std::vector<LevelItemPuzzle> LevelControllerPuzzle::ListAfterClearance(bool laterStart) const {
  std::vector<LevelItemPuzzle> list;
  for (int i : TrimFor(static_cast<int>(levelList.size())).kept) list.push_back(levelList[static_cast<size_t>(i)]);
  Pelmor::PelmorExtensions::Shuffle(list, laterStart ? 11 : 10, false);
  return list;
}

// Clearance still false means the first clearance: trim, then shuffle with seed 10. Later calls
// only reshuffle the order the list has now, with seed 11.
void LevelControllerPuzzle::ReloadLevels() {
  if (!Clearance) RemoveOutLevels();
  std::vector<LevelItemPuzzle> shuffled = levelList;
  Pelmor::PelmorExtensions::Shuffle(shuffled, Clearance ? 11 : 10, false);
  levelList = std::move(shuffled);
}

// Can give an index outside a short list: 1 for a single entry with passLevelOne on. IndexInList
// does the clamping.
int LevelControllerPuzzle::WrapIndex(int count) const {
  if (!loopLevel) return count - 1;
  return passLevelOne ? 1 : 0;
}

// An empty list returns early because clamp needs an upper bound of at least 0. With loopLevel and
// passLevelOne on, index 7 becomes 1 among 3 entries and 0 in a list of one.
int LevelControllerPuzzle::IndexInList(int index, int count) const {
  if (count <= 0 || (index >= 0 && index < count)) return index;
  return std::clamp(WrapIndex(count), 0, count - 1);
}

bool LevelControllerPuzzle::KeepIndexInList(std::string_view when) {
  const int count = static_cast<int>(levelList.size());
  if (count == 0 || (levelIndex >= 0 && levelIndex < count)) return false;
  const int was = levelIndex;
  levelIndex = IndexInList(levelIndex, count);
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
    // ReloadLevels must run before Clearance is set, or the first trim is skipped, and before
    // WrapIndex, which needs the trimmed size. With 10 levels, two of them dropped and loopLevel
    // off, index 9 goes to 10, then to 7.
    ReloadLevels();
    Clearance = true;
    levelIndex = WrapIndex(static_cast<int>(levelList.size()));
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
  // Reseeded before the game controller is called, so each build of an entry starts from the same
  // generator state.
  Rand = Pelmor::SeededRandom(entry.seed);
  if (!gameCtrl) return;
  Pelmor::ILevelBuild* build = gameCtrl->GetComponent<Pelmor::ILevelBuild>();
  if (!build) return;
  build->BeforeBuild(entry, editor);
  build->GameBuild(editor);
  if (!editor) Built.Raise();
}

bool LevelControllerPuzzle::GetLevel() {
  std::vector<engine::TemplateRef> found;
  try {
    found = CommonPelmor::GetPrefab("Level ");
  } catch (const engine::ContentError& e) {
    engine::Log::Error(std::string("GetLevel: the level list is left as it was: ") + e.what());
    return false;
  }
  if (found.empty()) {
    engine::Log::Error("GetLevel: no template under content/templates has \"Level \" in its name; the level list is left as it was");
    return false;
  }
  // levelIndex is not adjusted here; if it lies past the new list, the next build brings it back.
  levelList.clear();
  for (engine::TemplateRef& level : found) {
    LevelItemPuzzle item;
    item.levelname = level.Name();
    item.levelPrefab = std::move(level);
    levelList.push_back(std::move(item));
  }
  return true;
}

void LevelControllerPuzzle::AddEmptyLevel() {
  levelList.clear();
  // Names count from 1 but levelIndex from 0, so index 0 is "Level 1".
  for (int i = 1; i <= 50; ++i) {
    LevelItemPuzzle item;
    item.levelname = "Level " + std::to_string(i);
    levelList.push_back(std::move(item));
  }
}
