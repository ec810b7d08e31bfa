#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "runner/LevelItem.h"
#include "toolkit/SeededRandom.h"

class MapManager;
class ObstacleGenerator;
class RunwayGenerator;

/// The entry of the runner template: the authored level list and the player's place in it
/// ("levelIndex" in engine::Prefs, the key the puzzle controller also uses). A build re-seeds
/// `Rand` with the level's runway seed, lays the runway, places the obstacles and hands the level
/// to the game controller.
///
/// `levelIndex` always names a level when the list has one: a restored or externally written
/// index outside the list is brought back by the wrap rule of `LevelUp`, stored, and reported
/// with a warning line. With `deleteAll` every creation clears the whole preferences store, with
/// a warning saying so. Main thread only.
class LevelController : public engine::Component {
 public:
  /// The last controller created.
  static inline engine::Ref<LevelController> instance;
  /// A level index chosen from outside (the command line's --level): every controller created
  /// starts there instead of at the stored index until a level is won, and it is never stored
  /// itself, so trying a level leaves the player's progress as it was. LevelUp clears it.
  static inline std::optional<int> StartLevel;

  /// The scene's runway generator; required for building.
  engine::Ref<RunwayGenerator> map;
  /// Receives the built level; optional.
  engine::Ref<MapManager> gameCtrl;
  /// Places the level's obstacles; optional.
  engine::Ref<ObstacleGenerator> obstacleCtrl;
  int levelIndex = 0;
  std::vector<LevelItem> levelList;
  /// The level's shared generator, re-seeded with the runway seed by every build; the fallback
  /// generator of the generator-taking random utilities.
  Pelmor::SeededRandom Rand{1319};

  /// Advances to the next level (wrapping as `loopLevel` and `passLevelOne` say), stores the
  /// index and returns it.
  int LevelUp();
  /// Builds the current level for play. An empty list writes "Put some level information", a
  /// missing runway generator "No RunwayGenerator"; then nothing is built.
  void BuildLevel();
  /// The same build with the editor flag: the generators rebuild their containers from scratch.
  void BuildLevelEditor();
  /// The level the next build takes, or nullptr when the list is empty.
  const LevelItem* CurrentLevel() const;

  static void Describe(engine::FieldList<LevelController>& f);
  /// Refuses an authored `levelIndex` past a non-empty list, and an obstacle placed on a segment
  /// past its level's runway (it could never stand anywhere).
  void CheckContent(const engine::ContentCheck& check) const;

 protected:
  void OnCreate() override;

 private:
  void Build(bool editor);
  int WrapIndex() const;
  /// Brings `levelIndex` back into a non-empty list, stores it (unless it came from
  /// StartLevel) and warns; true when it had to.
  bool KeepIndexInList(std::string_view when);

  bool deleteAll = true;
  bool loopLevel = true;
  bool passLevelOne = true;
};
