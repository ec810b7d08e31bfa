#pragma once
#include "engine/Ref.h"
#include "runner/LaneRunner.h"
#include "runner/MapManager.h"

class PlayerInputController;

/// The runner template's own game controller: once the level is built it lets every obstacle
/// place itself (rows first, then the lane placement), puts the player at the start and, when
/// the game starts, switches the input on and sets the player running. A finished run advances
/// the level; either end stops the game (GameEnd) and, with `autoRestart`, reloads the scene
/// `restartDelay` seconds later so the next (or the same) level starts.
class RunnerGame : public MapManager {
 public:
  engine::Ref<LaneRunner> runner;
  engine::Ref<PlayerInputController> input;
  /// [Units: seconds]
  float restartDelay = 1.5f;
  bool autoRestart = true;

  void GameBuild(const LevelItem& level, RunwayGenerator& map, bool editor) override;

  /// The level index being played (the controller's, at build time).
  int PlayedLevel() const { return playedLevel; }
  RunResult LastResult() const { return lastResult; }
  /// [Units: seconds] Scaled time from the start signal to the end of the run.
  float RunSeconds() const { return runSeconds; }

  static void Describe(engine::FieldList<RunnerGame>& f);

 protected:
  void OnFirstFrame() override;

 private:
  void Ended(RunResult result);

  int playedLevel = 0;
  RunResult lastResult = RunResult::Running;
  double startedAt = 0;
  float runSeconds = 0;
};
