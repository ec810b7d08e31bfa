#pragma once
#include "engine/Event.h"
#include "engine/Ref.h"
#include "runner/LaneRunner.h"
#include "runner/MapManager.h"

class PlayerInputController;
class RunwayScenery;

/// Where a runner level stands, from the build to its end.
enum class RunnerPhase {
  /// Built, before the start signal.
  Building,
  /// The start signal came; the player has not pressed yet (with `waitForPress`).
  Ready,
  Running,
  Crashed,
  Finished,
};

/// The runner template's own game controller: once the level is built it lets every obstacle
/// place itself (rows first, then the lane placement), puts the player at the start and, when
/// the game starts, switches the input on; the run begins at once, or with `waitForPress` at the
/// player's first press that is not on a button. A finished run advances and stores the level
/// (nothing is stored before a win); either end stops the game (GameEnd). `Restart` loads the
/// scene again, so the next (or the same) level starts; with `autoRestart` it runs by itself
/// `restartDelay` seconds after the end.
///
/// The bool scene variable "GameType", when the scene declares it, is true from the start
/// signal to the end of the run, so the pause panel pauses only a level in play.
class RunnerGame : public MapManager {
 public:
  engine::Ref<LaneRunner> runner;
  engine::Ref<PlayerInputController> input;
  /// Dresses the laid runway; optional.
  engine::Ref<RunwayScenery> scenery;
  /// [Units: seconds]
  float restartDelay = 1.5f;
  bool autoRestart = true;
  bool waitForPress = false;

  /// Raised when the phase changes, with the new one.
  engine::Event<RunnerPhase> phaseChanged;

  void GameBuild(const LevelItem& level, RunwayGenerator& map, bool editor) override;
  /// Loads the scene again (Retry after a crash, Next after a finish); once per end.
  void Restart();

  RunnerPhase Phase() const { return phase; }
  /// The level index being played (the controller's, at build time).
  int PlayedLevel() const { return playedLevel; }
  RunResult LastResult() const { return lastResult; }
  /// [Units: seconds] Scaled time from the start of the run to its end.
  float RunSeconds() const { return runSeconds; }

  static void Describe(engine::FieldList<RunnerGame>& f);

 protected:
  void OnFirstFrame() override;

 private:
  void BeginRun();
  void Ended(RunResult result);
  void SetPhase(RunnerPhase next);

  RunnerPhase phase = RunnerPhase::Building;
  int playedLevel = 0;
  RunResult lastResult = RunResult::Running;
  double startedAt = 0;
  float runSeconds = 0;
  bool restarting = false;
};
