#pragma once
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/JsonText.h"
#include "engine/Result.h"
#include "puzzle/LevelItemPuzzle.h"

class LevelControllerPuzzle;

namespace engine {
class Scene;
}

/// The level list of a scene file's puzzle level controller, for the designer tools: the scene
/// built aside and never woken (nothing of it runs, no preferences are touched), its controller
/// with the fields the file gives, and where the list sits in the file's text, so that a new
/// list can replace it and leave every other byte of the file as it was. The components' own
/// content checks are skipped, so a scene with an empty list (which the game refuses) opens.
///
/// Needs a current engine::Application (content paths resolve against its content folder).
/// Main thread only.
class PuzzleManager;

class LevelListFile {
 public:
  /// Reads and builds the scene at `scenePath`, a content path.
  /// Throws engine::ContentError with the loader's line, or one naming the file when the scene
  /// does not hold exactly one LevelControllerPuzzle written in its own file.
  explicit LevelListFile(const std::string& scenePath);
  ~LevelListFile();
  LevelListFile(const LevelListFile&) = delete;
  LevelListFile& operator=(const LevelListFile&) = delete;

  /// The scene's controller, as the file sets it up (its creation step has not run).
  LevelControllerPuzzle& Controller() const { return *controller_; }
  /// The scene's game manager, whose curve sets each index's difficulty; nullptr without one.
  const PuzzleManager* Game() const { return game_; }
  const std::string& ScenePath() const { return scenePath_; }
  /// The file on disk.
  const std::filesystem::path& File() const { return file_; }
  const std::string& Text() const { return text_; }
  /// Where the list is (or would be added): "$.objects[4].components[0].fields.levelList".
  std::string ListPlace() const;

  /// The file's text with the level list replaced by `list` (added to the controller's
  /// fields when the file has none), written in the file's own indentation; nothing else
  /// changes. Throws std::logic_error if the result would differ anywhere else.
  std::string WithList(const std::vector<LevelItemPuzzle>& list) const;

  /// Entries as the content files write them: "levelname", "levelPrefab" (only when set),
  /// "seed".
  static nlohmann::ordered_json ToJson(const std::vector<LevelItemPuzzle>& list);

  /// Replaces `file` by `text` so that a kill at any moment leaves the old file or the new one
  /// whole: the old text goes to `<file>.bak` and the new one to `file`, each through a
  /// temporary file in the same folder, flushed to disk and renamed over it. A link to the
  /// scene stays a link (its target is edited); a read-only file is refused; temporary files a
  /// killed run left beside it are removed. A failure is one line naming the file and the reason.
  static engine::Result<void> Write(const std::filesystem::path& file, const std::string& text);

 private:
  std::string scenePath_;
  std::filesystem::path file_;
  std::string text_;
  /// The controller's component entry in the file.
  engine::json_text::Path entry_;
  std::unique_ptr<engine::Scene> scene_;
  LevelControllerPuzzle* controller_ = nullptr;
  PuzzleManager* game_ = nullptr;
};
