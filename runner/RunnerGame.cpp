/*
 * Drives a level through its phases, from Building over Ready and Running to Crashed or Finished.
 * GameBuild sets up obstacles, scenery and runner; the gameType signal leads to Ready, and the
 * signal itself or a press starts the run; the runner's ended event closes it through Ended.
 * SetPhase stores the phase before raising phaseChanged, so listeners read the new one from
 * Phase(). Restart reloads the scene rather than resetting fields.
 */
#include "runner/RunnerGame.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Variables.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "input/PlayerInputController.h"
#include "runner/LevelController.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunwayGenerator.h"
#include "runner/RunwayScenery.h"
#include "toolkit/Common.h"

HERD_REGISTER_COMPONENT(RunnerGame);

void RunnerGame::Describe(engine::FieldList<RunnerGame>& f) {
  DescribeManager(f)
      .Field("runner", &RunnerGame::runner)
      .Field("input", &RunnerGame::input)
      .Field("scenery", &RunnerGame::scenery)
      .Field("restartDelay", &RunnerGame::restartDelay, engine::Limit::Between(0, 3600))
      .Field("autoRestart", &RunnerGame::autoRestart)
      .Field("waitForPress", &RunnerGame::waitForPress);
}

namespace {
void PlayOn(bool on) {
  engine::SceneVariables& variables = engine::Application::Current().ActiveScene().Variables();
  if (variables.Has("GameType")) variables.Set("GameType", on);
}
}  // namespace

void RunnerGame::OnFirstFrame() {
  gameType.AddListener(*this, [this](bool on) {
    // GameEnd raises false through the same event, and a repeated true finds the phase past
    // Building; both are ignored here.
    if (!on || phase != RunnerPhase::Building) return;
    if (input) input->inputStart = true;
    PlayOn(true);
    SetPhase(RunnerPhase::Ready);
    if (!waitForPress) BeginRun();
  });
  if (input)
    input->beforeDown.AddListener(*this, [this] {
      // A press on a button (the pause button) is not the start of the run.
      if (phase == RunnerPhase::Ready && !engine::Input::PointerOverUi()) BeginRun();
    });
  if (runner) runner->ended.AddListener(*this, [this](RunResult result) { Ended(result); });
  // Comes last because it builds the level and schedules GameStart; the listeners above must be in
  // place by then.
  MapManager::OnFirstFrame();
}

void RunnerGame::BeginRun() {
  startedAt = engine::Time::Now();
  SetPhase(RunnerPhase::Running);
  if (runner) runner->Run(true);
}

void RunnerGame::SetPhase(RunnerPhase next) {
  phase = next;
  phaseChanged.Raise(next);
}

void RunnerGame::GameBuild(const LevelItem& level, RunwayGenerator& map, bool editor) {
  MapManager::GameBuild(level, map, editor);
  LevelController* controller = LevelController::instance.Get();
  if (controller) playedLevel = controller->levelIndex;
  if (ObstacleGenerator* obstacles = controller ? controller->obstacleCtrl.Get() : nullptr) {
    for (const auto& placed : obstacles->Obstacles()) {
      if (!placed.object) continue;
      // item is the place in the level's list, not in Obstacles(): if entry 1 was skipped for lack
      // of a template, the second placed object has item 2. The level must therefore be the one
      // Generate was given.
      const ObstacleSetting& setting = level.obstacleSetting[placed.item].setting;
      if (setting.filterType == ObstacleSetting::FilterType::Number)
        for (INumberObstacle* row : placed.object->GetComponents<INumberObstacle>())
          row->ObstaclePassNumber(setting.number.count, setting.number.distance, setting.number);
      for (IObstacleFilter* filter : placed.object->GetComponents<IObstacleFilter>())
        filter->Evaluate(placed.object->transform(), map, *obstacles);
    }
  }
  if (scenery) scenery->Build();
  if (runner) runner->Begin();
}

void RunnerGame::Ended(RunResult result) {
  lastResult = result;
  // Subtracted as doubles and narrowed afterwards, so a long uptime does not cost precision.
  // Stored before the signals below, so their listeners can read it.
  runSeconds = static_cast<float>(engine::Time::Now() - startedAt);
  if (input) input->inputStart = false;
  if (result == RunResult::Finished)
    if (LevelController* controller = LevelController::instance.Get()) controller->LevelUp();
  PlayOn(false);
  GameEnd();
  SetPhase(result == RunResult::Finished ? RunnerPhase::Finished : RunnerPhase::Crashed);
  if (!autoRestart) return;
  engine::Ref<RunnerGame> self(*this);
  // Restart may have been called by hand meanwhile: the Ref covers an object already gone, the
  // restarting flag a load already requested.
  Helper::Common::Invoke(restartDelay, [self] {
    if (self) self->Restart();
  });
}

void RunnerGame::Restart() {
  if (restarting) return;
  restarting = true;
  const int scene = gameObject().scene().BuildIndex();
  if (scene >= 0) engine::Application::Current().LoadScene(scene);
}
