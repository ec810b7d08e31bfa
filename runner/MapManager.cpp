/*
 * Takes a level from its build to the start signal: the first frame builds it, and a delayed call
 * raises gameType, which tells listeners when play begins or ends.
 */
#include "runner/MapManager.h"

#include "engine/SceneAtLoad.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "runner/LevelController.h"
#include "runner/RunwayGenerator.h"
#include "toolkit/Common.h"

HERD_REGISTER_COMPONENT(MapManager);

void MapManager::Describe(engine::FieldList<MapManager>& f) { DescribeManager(f); }

void MapManager::NeedLevelController(const engine::ContentCheck& at, const engine::SceneAtLoad& scene) {
  if (!scene.FirstActive<LevelController>())
    at.FailEntry("expected an active LevelController in the scene to build the level; there is none");
}

void MapManager::OnCreate() {
  instance = *this;
  // Replaces the event, so listeners have to be added after OnCreate, as RunnerGame does on its
  // first frame.
  gameType = {};
}

void MapManager::OnFirstFrame() {
  if (LevelController* controller = LevelController::instance.Get()) controller->BuildLevel();
  // The Ref lets the delayed call notice that the manager has gone in the meantime.
  engine::Ref<MapManager> self(*this);
  Helper::Common::Invoke(1.0f, [self] {
    if (self) self->GameStart();
  });
}

void MapManager::GameBuild(const LevelItem& level, RunwayGenerator& map, bool editor) {
  (void)editor;
  nowLevel = level;
  currentMap = map;
}

void MapManager::GameStart() {
  // Set before raising, so listeners already read Running() as true.
  running = true;
  gameType.Raise(true);
}

void MapManager::GameEnd() {
  running = false;
  gameType.Raise(false);
}
