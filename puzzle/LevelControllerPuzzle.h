#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "puzzle/LevelItemPuzzle.h"
#include "toolkit/SeededRandom.h"

/// The entry of the puzzle game: owns the authored level list and the player's progress
/// through it. On creation it restores the level index and the cleared flag from engine::Prefs
/// ("levelIndex", "Clearance") and, once the list has been played through, trims and reshuffles
/// it; `LevelUp` advances and stores the index; `BuildLevel` hands the current entry to the
/// scene's game controller (Pelmor::ILevelBuild on `gameCtrl`).
///
/// `levelIndex` always names an entry when the list has one: a restored, wrapped or externally
/// written index outside the list is brought back by the wrap rule of `LevelUp` (clamped to the
/// last entry), stored, and reported with a warning line.
///
/// Main thread only.
class LevelControllerPuzzle : public engine::Component {
 public:
  /// The last controller created; empty once it is destroyed.
  static inline engine::Ref<LevelControllerPuzzle> instance;
  /// A level index chosen from outside (the command line's --level): every controller created
  /// starts there instead of at the stored index until a level is won, and it is never stored
  /// itself, so trying a level leaves the player's progress as it was. LevelUp clears it.
  static inline std::optional<int> StartLevel;

  /// Exposed to the scene; nothing reads it.
  bool debugOpen = false;
  /// The list has been played through at least once (stored as "Clearance").
  bool Clearance = false;
  /// Positions to drop from `levelList` once it has been cleared, applied in order, each to the
  /// list left by the removals before it. A position outside the list at its turn is skipped
  /// with a warning line.
  std::vector<int> OutLevelWhenClearance;
  /// The object carrying the game controller.
  engine::Ref<engine::GameObject> gameCtrl;
  /// Index into `levelList` of the current level.
  int levelIndex = 0;
  /// The levels in playing order.
  std::vector<LevelItemPuzzle> levelList;
  /// The current level's generator, seeded with the level's `seed` by every build.
  Pelmor::SeededRandom Rand{1319};

  /// Advances to the next level, stores the index and returns it. Past the end of the list it
  /// reshuffles the list (trimming it at the first clearance), sets and stores `Clearance` and
  /// starts again at 1 (`passLevelOne`) or 0 when looping, or at the new last entry when not.
  /// An empty list writes the error line "Put some level information", stores nothing and
  /// returns the index unchanged.
  int LevelUp();
  /// Builds the current level for play: BeforeBuild(entry, false), then GameBuild(false).
  /// An empty list writes the error line "Put some level information" and builds nothing.
  void BuildLevel();
  /// The same build with `editor` true.
  void BuildLevelEditor();
  /// Raised after every build for play, once the game controller has built the level: what
  /// shows the level (its number on the start screen) follows a new level built in place.
  engine::Event<> Built;
  /// Editing tool: replaces the list by one entry per level template (a template under
  /// content/templates whose name contains "Level "), in natural order of the templates' paths,
  /// each named after its template, with seed 0. The search comes first: when it finds nothing
  /// (or a template is broken) the list stays as it was, an error line is written and the
  /// result is false.
  bool GetLevel();
  /// Editing tool: replaces the list by 50 blank entries "Level 1" .. "Level 50".
  void AddEmptyLevel();

  /// What the removals of `OutLevelWhenClearance` do to a list of `count` entries.
  struct Trim {
    /// Authored positions of the entries that stay, in order.
    std::vector<int> kept;
    /// Authored positions of the entries removed, in the order of their removal.
    std::vector<int> removed;
    /// A value of `OutLevelWhenClearance` that fell outside the list at its turn.
    struct Outside {
      int position;
      /// Entries left at that turn.
      int entries;
    };
    std::vector<Outside> outside;
  };
  Trim TrimFor(int count) const;
  /// The list as the next pass after clearance plays it: trimmed and shuffled with seed 10 at
  /// the first clearance (`laterStart` false), or with seed 11 as every later start of the game
  /// has it. The controller is left unchanged.
  std::vector<LevelItemPuzzle> ListAfterClearance(bool laterStart) const;
  /// The index the controller plays for `index` on a list of `count` entries: `index` itself
  /// when it names an entry, otherwise what the wrap rule of LevelUp gives, clamped to the list.
  int IndexInList(int index, int count) const;
  /// The scene's `deleteAll`: the whole preferences store is cleared on every start.
  bool ClearsStoreOnStart() const { return deleteAll; }

  static void Describe(engine::FieldList<LevelControllerPuzzle>& f);
  /// Refuses an empty level list (nothing could ever be built) and an authored `levelIndex`
  /// past it.
  void CheckContent(const engine::ContentCheck& check) const;

 protected:
  /// Restores progress; runs before any first frame of the scene.
  void OnCreate() override;

 private:
  void ReloadLevels();
  void Build(bool editor);
  void RemoveOutLevels();
  /// The index the wrap of LevelUp gives for a list of `count` entries.
  int WrapIndex(int count) const;
  /// Brings `levelIndex` back into a non-empty list; true when it had to.
  bool KeepIndexInList(std::string_view when);

  bool deleteAll = true;
  bool loopLevel = true;
  bool passLevelOne = true;
  bool fullFps = false;
};
