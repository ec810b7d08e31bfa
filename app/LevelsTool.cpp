/*
 * Inspects and rewrites the puzzle level list stored in a scene file. RunLevelsTool sets up the
 * application, picks the scene and opens it as a LevelListFile, then passes it to List or ListJson
 * for reporting, or to Fill for a change. Both reports draw on the same helpers for difficulty,
 * clearance order and the next start, so a change in those shows in the text and the JSON alike.
 * Fill edits the controller's list in memory, renders it back to text, shows the diff, and touches
 * the disk only as its last step.
 */
#include "app/LevelsTool.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/TextDiff.h"
#include "app/ContentLocation.h"
#include "app/SceneChoice.h"
#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "puzzle/LevelListFile.h"
#include "puzzle/PuzzleManager.h"
#include "toolkit/CommonPelmor.h"

namespace herd {
namespace {

// Pads but never cuts: text longer than width comes back whole, so callers first measure their
// widest entry.
std::string Column(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string IndexList(const std::vector<int>& indices) {
  std::string out;
  for (int i : indices) out += (out.empty() ? "" : " ") + std::to_string(i);
  return out.empty() ? "none" : out;
}

/// Authored positions of `list`'s entries, matched by name and seed in authored order.
std::vector<int> AuthoredPositions(const std::vector<LevelItemPuzzle>& authored, const std::vector<LevelItemPuzzle>& list) {
  // Each authored entry can be claimed once, so identical entries map to successive positions.
  // With authored A, B, A and a list of A, A, the first A takes 0; the second finds 0 used, fails
  // to match B and takes 2. The template path must match too, and an item without a match adds
  // nothing, which would leave the result shorter than the list.
  std::vector<bool> used(authored.size(), false);
  std::vector<int> out;
  for (const LevelItemPuzzle& item : list)
    for (size_t i = 0; i < authored.size(); ++i)
      if (!used[i] && authored[i].levelname == item.levelname && authored[i].seed == item.seed &&
          authored[i].levelPrefab.path == item.levelPrefab.path) {
        used[i] = true;
        out.push_back(static_cast<int>(i));
        break;
      }
  return out;
}

// Difficulty comes from the position alone, not from the entry found there. The scene's own
// PuzzleManager answers when the file has one, else the static rule does.
PuzzleManager::Difficulty DifficultyIn(const LevelListFile& file, int index) {
  return file.Game() ? file.Game()->DifficultyAt(index) : PuzzleManager::DifficultyOf(index);
}

// The index must be the place in the order being played: after clearance an entry can sit at
// another position than its authored one, and its difficulty moves with it.
std::string Describe(const LevelListFile& file, const LevelItemPuzzle& item, int index) {
  const PuzzleManager::Difficulty d = DifficultyIn(file, index);
  return "\"" + item.levelname + "\" (herd " + std::to_string(d.herd) + ", killers " + std::to_string(d.killers) +
         ", allowance " + std::to_string(d.allowance) + ")";
}

/// Where the next start of the game begins, from the controller and the stored progress.
struct NextStart {
  bool clearsStore = false;
  bool stored = false;
  std::filesystem::path prefsFile;
  int levelIndex = 0, clearance = 0;
  /// The stored index as the game restores it, before it is brought into the list.
  int restored = 0;
  /// The index played, in the authored order or (clearance > 0) the order after clearance; -1:
  /// no level to play.
  int index = -1;
};

NextStart NextStartOf(const LevelControllerPuzzle& c, const std::filesystem::path& dataDir) {
  NextStart next;
  const int size = static_cast<int>(c.levelList.size());
  // A start that clears the store makes saved progress irrelevant, so the controller's own
  // levelIndex decides. The store is not even opened, and stored, levelIndex and clearance keep
  // their defaults.
  if (c.ClearsStoreOnStart()) {
    next.clearsStore = true;
    next.index = c.IndexInList(c.levelIndex, size);
    return next;
  }
  next.prefsFile = dataDir / "prefs.sqlite3";
  // Without a preferences file both values stay 0, which gives the same result as a first start.
  // Open and Close are paired here, so the store is not held while the report is printed.
  if (std::filesystem::exists(next.prefsFile)) {
    next.stored = true;
    engine::Prefs::Open(dataDir);
    next.levelIndex = engine::Prefs::GetInt("levelIndex");
    next.clearance = engine::Prefs::GetInt("Clearance");
    engine::Prefs::Close();
  }
  // The index has to be fitted to the list that will really be played, and a positive Clearance
  // means the shortened or reordered one. If that list is empty, index stays -1.
  const size_t playing = next.clearance > 0 ? c.ListAfterClearance(true).size() : c.levelList.size();
  if (playing == 0) return next;
  // Anything below 1 restores as 0: a stored -3 becomes 0, while 4 stays 4 and is only then fitted
  // to the list.
  next.restored = next.levelIndex >= 1 ? next.levelIndex : 0;
  next.index = c.IndexInList(next.restored, static_cast<int>(playing));
  return next;
}

int List(const LevelListFile& file, const std::filesystem::path& dataDir) {
  const LevelControllerPuzzle& c = file.Controller();
  const std::vector<LevelItemPuzzle>& list = c.levelList;
  std::cout << file.ScenePath() << ": " << list.size() << " levels at " << file.ListPlace() << "\n";
  if (!list.empty()) {
    // The starting widths are the lengths of the headings "name" and "template", so short entries
    // cannot push the columns out of line.
    size_t nameWidth = 4, templateWidth = 8;
    for (const LevelItemPuzzle& item : list) {
      nameWidth = std::max(nameWidth, item.levelname.size());
      templateWidth = std::max(templateWidth, item.levelPrefab.path.size());
    }
    std::cout << "index  " << Column("name", nameWidth) << "  " << Column("template", templateWidth)
              << "  seed         herd  killers  allowance\n";
    for (size_t i = 0; i < list.size(); ++i) {
      const PuzzleManager::Difficulty d = DifficultyIn(file, static_cast<int>(i));
      char numbers[96];
      // The field widths mirror the heading text above: 11 for seed, then 4, 7 and 9, the lengths
      // of "herd", "killers" and "allowance". Change both together.
      std::snprintf(numbers, sizeof numbers, "%-11d  %4d  %7d  %9d", list[i].seed, d.herd, d.killers, d.allowance);
      char index[32];
      std::snprintf(index, sizeof index, "%5zu", i);
      std::cout << index << "  " << Column(list[i].levelname, nameWidth) << "  "
                << Column(list[i].levelPrefab.path.empty() ? "-" : list[i].levelPrefab.path, templateWidth) << "  "
                << numbers << "\n";
    }
  }

  const LevelControllerPuzzle::Trim trim = c.TrimFor(static_cast<int>(list.size()));
  std::cout << "cleared: OutLevelWhenClearance [";
  for (size_t i = 0; i < c.OutLevelWhenClearance.size(); ++i) std::cout << (i ? ", " : "") << c.OutLevelWhenClearance[i];
  std::cout << "] removes authored entries " << IndexList(trim.removed) << "\n";
  for (const LevelControllerPuzzle::Trim::Outside& out : trim.outside)
    std::cout << "warning: OutLevelWhenClearance position " << out.position << " is outside the " << out.entries
              << " entries left at its turn; the game skips it\n";
  const auto firstPass = c.ListAfterClearance(false), laterStarts = c.ListAfterClearance(true);
  std::cout << "order after the first clearance (authored entries): " << IndexList(AuthoredPositions(list, firstPass)) << "\n";
  std::cout << "order on every later start (authored entries): " << IndexList(AuthoredPositions(list, laterStarts)) << "\n";

  const NextStart next = NextStartOf(c, dataDir);
  if (next.clearsStore) {
    std::cout << "progress: deleteAll is on, so every start clears the preferences store and plays index " << next.index << "\n";
    return 0;
  }
  if (next.stored)
    std::cout << "progress in " << next.prefsFile.string() << ": levelIndex " << next.levelIndex << ", Clearance " << next.clearance
              << "\n";
  else
    std::cout << "progress: nothing stored in " << dataDir.string() << " (a first start)\n";
  if (next.index < 0) {
    std::cout << "the next start has no level to play (\"Put some level information\")\n";
    return 0;
  }
  // Must select by the same Clearance test as NextStartOf, because next.index was fitted to that
  // list's size. The negative case has already returned, so the cast to size_t below cannot wrap.
  const std::vector<LevelItemPuzzle>& playing = next.clearance > 0 ? laterStarts : list;
  std::cout << "the next start plays index " << next.index << " of the "
            << (next.clearance > 0 ? "order after clearance" : "authored order") << ": "
            << Describe(file, playing[static_cast<size_t>(next.index)], next.index);
  // Compared with restored rather than levelIndex, so a stored value below 1 that simply becomes 0
  // is not reported as outside the list.
  if (next.index != next.restored) std::cout << "; the stored index is outside the list and is brought back to " << next.index;
  std::cout << "\n";
  return 0;
}

/// `list --json`: what List prints, as one object.
int ListJson(const LevelListFile& file, const std::filesystem::path& dataDir) {
  const LevelControllerPuzzle& c = file.Controller();
  const std::vector<LevelItemPuzzle>& list = c.levelList;
  nlohmann::ordered_json j;
  j["scene"] = file.ScenePath();
  j["place"] = file.ListPlace();
  auto& levels = j["levels"] = nlohmann::ordered_json::array();
  for (size_t i = 0; i < list.size(); ++i) {
    const PuzzleManager::Difficulty d = DifficultyIn(file, static_cast<int>(i));
    levels.push_back({{"index", i},
                      {"name", list[i].levelname},
                      {"template", list[i].levelPrefab.path},
                      {"seed", list[i].seed},
                      {"herd", d.herd},
                      {"killers", d.killers},
                      {"allowance", d.allowance}});
  }
  const LevelControllerPuzzle::Trim trim = c.TrimFor(static_cast<int>(list.size()));
  auto& outside = j["clearance"]["skipped"] = nlohmann::ordered_json::array();
  j["clearance"]["OutLevelWhenClearance"] = c.OutLevelWhenClearance;
  j["clearance"]["removes"] = trim.removed;
  for (const LevelControllerPuzzle::Trim::Outside& out : trim.outside)
    outside.push_back({{"position", out.position}, {"entries", out.entries}});
  j["clearance"]["orderAfterFirst"] = AuthoredPositions(list, c.ListAfterClearance(false));
  j["clearance"]["orderOnLaterStarts"] = AuthoredPositions(list, c.ListAfterClearance(true));
  const NextStart next = NextStartOf(c, dataDir);
  auto& progress = j["progress"];
  // With deleteAll on, the store was not read, so stored is false and the levelIndex and Clearance
  // written here are plain zeros, not saved values.
  progress["deleteAll"] = next.clearsStore;
  progress["stored"] = next.stored;
  progress["levelIndex"] = next.levelIndex;
  progress["Clearance"] = next.clearance;
  // The internal -1 for "no level to play" becomes JSON null, so a reader cannot mistake it for a
  // position.
  progress["nextIndex"] = next.index < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(next.index);
  std::cout << j.dump(2) << "\n";
  return 0;
}

int Fill(LevelListFile& file, const std::string& command, bool dryRun, bool force) {
  LevelControllerPuzzle& c = file.Controller();
  // A copy, because the commands below change c.levelList in place. Its emptiness decides both
  // whether --force is needed and how a dry run exits.
  const std::vector<LevelItemPuzzle> before = c.levelList;
  if (!before.empty() && !force) {
    std::fprintf(stderr, "%s: %s: holds %zu entries; add --force to replace them (or --dry-run to see the change)\n",
                 file.ScenePath().c_str(), file.ListPlace().c_str(), before.size());
    // A dry run shows the change anyway: it writes nothing.
    if (!dryRun) return 1;
  }
  if (command == "add-empty") {
    c.AddEmptyLevel();
  } else if (!c.GetLevel()) {
    return 1;  // the controller wrote why
  }
  const std::string text = file.WithList(c.levelList);
  // Comparing the whole rendered text avoids a write, and a new backup, when nothing would change.
  // This returns 0 even for a dry run on a filled list without --force.
  if (text == file.Text()) {
    std::cout << file.ScenePath() << ": the level list is already so; nothing to write\n";
    return 0;
  }
  std::cout << UnifiedDiff(file.Text(), text, file.ScenePath(), file.ScenePath() + " (new level list)");
  const LevelControllerPuzzle::Trim trim = c.TrimFor(static_cast<int>(c.levelList.size()));
  for (const LevelControllerPuzzle::Trim::Outside& out : trim.outside)
    std::fprintf(stderr, "warning: %s: OutLevelWhenClearance position %d is outside the new list at its turn (%d entries left)\n",
                 file.ScenePath().c_str(), out.position, out.entries);
  if (dryRun) {
    std::cout << "dry run: " << file.ScenePath() << " is left as it was\n";
    // A dry run exits as the real run would have at the force check: 1 when the list held entries
    // and --force was not given, else 0.
    return before.empty() || force ? 0 : 1;
  }
  // Writes the very text that was diffed above, so the file ends up as shown.
  if (engine::Result<void> written = LevelListFile::Write(file.File(), text); !written) {
    std::fprintf(stderr, "herd levels: %s\n", written.Error().c_str());
    return 1;
  }
  std::cout << "wrote " << file.File().string() << " (" << c.levelList.size() << " levels; the old file is "
            << file.File().string() << ".bak)\n";
  return 0;
}

}  // namespace

int RunLevelsTool(const Options& options) {
  const LevelsOptions& o = options.levelList;
  engine::AppConfig config;
  config.contentDir = ContentDirOf(options);
  engine::Application app(config);
  try {
    // Handled before a scene is chosen, so this command works without a valid --scene.
    if (o.command == "find-templates") {
      for (const engine::TemplateRef& t : CommonPelmor::GetPrefab(o.text)) std::cout << t.path << "  \"" << t.Name() << "\"\n";
      return 0;
    }
    const auto scene = ChooseScene(app, o.scene);
    if (!scene) {
      std::fprintf(stderr, "%s\n", CommandError("levels", "--scene: " + scene.Error()).c_str());
      // A scene that cannot be chosen counts as a bad command line and gives 2; failures while
      // loading or writing content give 1.
      return 2;
    }
    LevelListFile file(scene->path);
    const std::filesystem::path dataDir =
        options.dataDir.empty() ? engine::Prefs::DefaultDataDir() : std::filesystem::path(options.dataDir);
    if (o.command == "list") return o.json ? ListJson(file, dataDir) : List(file, dataDir);
    // Every command name other than "find-templates" and "list" ends up here, and Fill treats
    // anything but "add-empty" as a request for GetLevel. A new command needs its own branch
    // before this line.
    return Fill(file, o.command, o.dryRun, o.force);
  } catch (const engine::ContentError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "herd levels: %s\n", e.what());
    return 1;
  }
}

}  // namespace herd
