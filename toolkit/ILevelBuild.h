#pragma once

// The level entry is declared with the level controller, which belongs to this module.
struct LevelItemPuzzle;

namespace Pelmor {

/// The scene's game controller as a level controller sees it. A build calls BeforeBuild, then
/// GameBuild. `editor` is true for a build made while the scene is edited, false in the game.
class ILevelBuild {
 public:
  virtual ~ILevelBuild() = default;
  /// The level about to be built; `level` is valid for the call only (copy it to keep it).
  virtual void BeforeBuild(const LevelItemPuzzle& level, bool editor) = 0;
  /// Build the level's play content now.
  virtual void GameBuild(bool editor) = 0;
};

}  // namespace Pelmor
