#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/Content.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "engine/Transform.h"
#include "toolkit/ILevelBuild.h"
#include "toolkit/Singleton.h"

class AnimalBody;

/// One level's shape as the content sets it: the herd, the killers in it, how many animals they
/// may eat and, with the wrong-tap rule on, how many wrong taps end the level.
struct LevelShape {
  /// [Limit: 2..60]
  int herd = 5;
  /// [Limit: 1..herd - 1]
  int killers = 1;
  /// [Limit: 1..herd - killers] Meals that lose the level.
  int allowance = 2;
  /// [Limit: 1..99] The wrong tap that loses the level (the rule on); 0 leaves it to the rule.
  int misses = 0;

  static void Describe(engine::FieldList<LevelShape>& f);
};

/// Runs one puzzle level: derives the difficulty from the level index, spawns the herd from the
/// pool with its secret killers, drops it in when play starts, counts the dead, decides win or
/// loss, tells the screens' graphs ("GameEnd" on `UiMap`) and every animal, advances the level on
/// a win and starts the next level when the graphs call `GameNext`.
///
/// Meets the screens through the bool scene variable "GameType" (true while animals accept
/// taps), the hub event `GameType` (play starts), the custom event "GameEnd" and `GameNext`.
///
/// A level ends once: the first result stands, deaths arriving afterwards only update the counts,
/// and the level advances at most once per level.
///
/// Main thread only.
class PuzzleManager : public Singleton<PuzzleManager>, public Pelmor::ILevelBuild {
 public:
  /// What a level index asks of the player: the herd, the killers in it and how many animals
  /// the killers may eat before the level is lost.
  struct Difficulty {
    int herd = 0;
    int killers = 0;
    int allowance = 0;
    /// The wrong tap that loses the level, when wrong taps count.
    int misses = 0;
  };
  /// The difficulty follows from the level index alone; wrong taps: killers + 2.
  static Difficulty DifficultyOf(int levelIndex);
  /// The difficulty of a level index in this scene: the entry of `curve` at the index (the last
  /// one past its end), or `DifficultyOf` when the content sets no curve.
  Difficulty DifficultyAt(int levelIndex) const;

  /// Wrong taps count: each tap that tests a normal animal uses one of the level's misses, and
  /// the last one loses the level. Off, a wrong tap only makes the animal hop.
  bool wrongTaps = false;
  /// The shipped levels' shapes by level index; empty: the difficulty rule of the index.
  std::vector<LevelShape> curve;

  /// The species; earlier entries appear from the first level, later ones as the herd grows.
  std::vector<engine::TemplateRef> animals;

  /// The animals of the level still alive, in spawn order (the live list, not a copy).
  std::vector<engine::Ref<AnimalBody>>& ALiveAnimals() { return _list; }
  /// totalCount, maxKiller, killerIndex, maxNormal, canDeadNormal.
  std::array<int, 5> Count() const { return {totalCount, maxKiller, killerIndex, maxNormal, canDeadNormal}; }
  /// [0] listed animals that are not killers, [1] listed killers.
  std::array<int, 2> AnimalsCount() const;
  /// The bool scene variable "GameType" of the active scene (false when undeclared).
  bool GameType() const;
  /// Wrong taps this level, and the one that loses it (0 when wrong taps do not count).
  int WrongTapCount() const { return wrongTapCount_; }
  int CanWrongTap() const { return wrongTaps ? canWrongTap_ : 0; }

  void BeforeBuild(const LevelItemPuzzle& level, bool editor) override;
  /// Spawns the level's herd hidden and marks exactly `maxKiller` killers; nothing when `editor`.
  void GameBuild(bool editor) override;
  /// Drops every listed animal into the arena.
  void GameStart();
  /// Ends the level with the result `win`; a level that has ended already keeps its result.
  void GameEnd(bool win);
  /// Asks the level controller to advance and store the level index.
  void LevelUp();
  /// Starts the next level: reloads the scene, or with `reloadScene` false hands the herd back
  /// to the pool and builds again in place. `win` is not used.
  void GameNext(bool win);

  /// Next or Retry from the end card: the next level starts playing at once, without the start
  /// card (which shows on the first start and after a restart). Reloads like `GameNext`; built
  /// in place, play starts right after the build.
  void GameContinue();
  /// Whether this level was reached through `GameContinue`; forgets it. Built by a reload, the
  /// screens ask in their first frame and start play themselves.
  bool PlayAtOnce();

  /// The result of the current level once it has ended: true won, false lost.
  std::optional<bool> Result() const { return result_; }

  static void Describe(engine::FieldList<PuzzleManager>& f);
  /// Refuses content whose levels could never end: no animal templates, or a herd container
  /// scaled to nothing (its animals could not be tapped nor walk). A scene without an active
  /// LevelControllerPuzzle is refused at load too: nothing would build its levels.
  void CheckContent(const engine::ContentCheck& check) const;

 protected:
  void OnFirstFrame() override;

 private:
  void GameTypeChange(bool ready);
  void EnemyDeath(const engine::Ref<engine::Transform>& enemy);
  void EnemyInfo(const engine::Ref<engine::Transform>& enemy);
  /// Hands every copy spawned for the current level back to the pool.
  void ReturnHerd();
  /// The analytics name of the current level, "level_<index + 1>".
  std::string AnalyticsLevel() const;

  bool reloadScene = true;
  engine::Ref<engine::GameObject> player;
  engine::Ref<engine::GameObject> UiMap;
  std::vector<engine::Ref<AnimalBody>> _list;
  int totalCount = 0;
  int maxKiller = 0;
  int killerIndex = 0;
  int maxNormal = 0;
  int canDeadNormal = 0;

  /// Every copy spawned for the current level, dead ones included, for handing back.
  std::vector<engine::Ref<engine::GameObject>> herd_;
  /// Set by the first GameEnd of a level; cleared by the build.
  std::optional<bool> result_;
  int canWrongTap_ = 0;
  int wrongTapCount_ = 0;
};
