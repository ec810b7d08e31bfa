#pragma once
#include <string>

#include "engine/Content.h"
#include "engine/Registry.h"

/// One authored puzzle level, an entry of LevelControllerPuzzle's list.
struct LevelItemPuzzle {
  /// Display name of the level.
  std::string levelname;
  /// The level's template; handed to the game controller, never instantiated by the controller.
  engine::TemplateRef levelPrefab;
  /// Seed of the level's generator (LevelControllerPuzzle::Rand).
  int seed = 0;

  static void Describe(engine::FieldList<LevelItemPuzzle>& f) {
    f.Field("levelname", &LevelItemPuzzle::levelname)
        .Field("levelPrefab", &LevelItemPuzzle::levelPrefab)
        .Field("seed", &LevelItemPuzzle::seed);
  }
};
