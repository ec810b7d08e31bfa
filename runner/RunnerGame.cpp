#include "runner/RunnerGame.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "input/PlayerInputController.h"
#include "runner/LevelController.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunwayGenerator.h"
#include "toolkit/Common.h"

HERD_REGISTER_COMPONENT(RunnerGame);

void RunnerGame::Describe(engine::FieldList<RunnerGame>& f) {
  DescribeManager(f)
      .Field("runner", &RunnerGame::runner)
      .Field("input", &RunnerGame::input)
      .Field("restartDelay", &RunnerGame::restartDelay, engine::Limit::Between(0, 3600))
      .Field("autoRestart", &RunnerGame::autoRestart);
}

void RunnerGame::OnFirstFrame() {
  gameType.AddListener(*this, [this](bool on) {
    if (!on) return;
    startedAt = engine::Time::Now();
    if (input) input->inputStart = true;
    if (runner) runner->Run(true);
  });
  if (runner) runner->ended.AddListener(*this, [this](RunResult result) { Ended(result); });
  MapManager::OnFirstFrame();
}

void RunnerGame::GameBuild(const LevelItem& level, RunwayGenerator& map, bool editor) {
  MapManager::GameBuild(level, map, editor);
  LevelController* controller = LevelController::instance.Get();
  if (controller) playedLevel = controller->levelIndex;
  if (ObstacleGenerator* obstacles = controller ? controller->obstacleCtrl.Get() : nullptr) {
    for (const auto& placed : obstacles->Obstacles()) {
      if (!placed.object) continue;
      const ObstacleSetting& setting = level.obstacleSetting[placed.item].setting;
      if (setting.filterType == ObstacleSetting::FilterType::Number)
        for (INumberObstacle* row : placed.object->GetComponents<INumberObstacle>())
          row->ObstaclePassNumber(setting.number.count, setting.number.distance, setting.number);
      for (IObstacleFilter* filter : placed.object->GetComponents<IObstacleFilter>())
        filter->Evaluate(placed.object->transform(), map, *obstacles);
    }
  }
  if (runner) runner->Begin();
}

void RunnerGame::Ended(RunResult result) {
  lastResult = result;
  runSeconds = static_cast<float>(engine::Time::Now() - startedAt);
  if (input) input->inputStart = false;
  if (result == RunResult::Finished)
    if (LevelController* controller = LevelController::instance.Get()) controller->LevelUp();
  GameEnd();
  if (!autoRestart) return;
  const int scene = gameObject().scene().BuildIndex();
  Helper::Common::Invoke(restartDelay, [scene] {
    if (scene >= 0) engine::Application::Current().LoadScene(scene);
  });
}
