#include "app/LevelsTool.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/TextDiff.h"
#include "app/ContentLocation.h"
#include "app/ToolArgs.h"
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

constexpr const char* kUsage =
    "usage: herd levels COMMAND [options]\n"
    "\n"
    "Shows and fills the level list of a scene's puzzle level controller.\n"
    "\n"
    "commands:\n"
    "  list                  every entry (index, name, template, seed, the difficulty of its\n"
    "                        index), what clearance removes, the order after clearance and\n"
    "                        where the stored progress points\n"
    "  fill-from-templates   one entry per template whose name has \"Level \" (natural order)\n"
    "  add-empty             50 blank entries \"Level 1\" .. \"Level 50\"\n"
    "  find-templates TEXT   the templates under content/templates whose name contains TEXT\n"
    "\n"
    "options:\n"
    "  --scene S             a build index or a scene's path in the content folder\n"
    "                        (default: build index 0)\n"
    "  --dry-run             show the change, write nothing\n"
    "  --force               replace a list that is not empty\n"
    "  --data-dir DIR        where the stored progress is read from (list)\n"
    "  --content-dir DIR     where content files are read from\n"
    "\n"
    "A fill prints the change as a diff, keeps the old file as FILE.bak and writes the new one\n"
    "through a temporary file; nothing in the file but the level list changes.\n";

/// The scene a --scene value names: a build index or a content path.
std::string ScenePath(engine::Application& app, const std::string& scene) {
  if (!scene.empty() && scene.find_first_not_of("0123456789") == std::string::npos) {
    const auto& list = app.BuildList();
    const size_t index = std::stoul(scene);
    if (index >= list.size())
      throw engine::ContentError((app.ContentDir() / "build.json").string() + ": $.scenes: no scene at build index " + scene +
                                 " (the list has " + std::to_string(list.size()) + ")");
    return list[index];
  }
  return scene;
}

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

PuzzleManager::Difficulty DifficultyIn(const LevelListFile& file, int index) {
  return file.Game() ? file.Game()->DifficultyAt(index) : PuzzleManager::DifficultyOf(index);
}

std::string Describe(const LevelListFile& file, const LevelItemPuzzle& item, int index) {
  const PuzzleManager::Difficulty d = DifficultyIn(file, index);
  return "\"" + item.levelname + "\" (herd " + std::to_string(d.herd) + ", killers " + std::to_string(d.killers) +
         ", allowance " + std::to_string(d.allowance) + ")";
}

int List(const LevelListFile& file, const std::filesystem::path& dataDir) {
  const LevelControllerPuzzle& c = file.Controller();
  const std::vector<LevelItemPuzzle>& list = c.levelList;
  std::cout << file.ScenePath() << ": " << list.size() << " levels at " << file.ListPlace() << "\n";
  if (!list.empty()) {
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

  if (c.ClearsStoreOnStart()) {
    std::cout << "progress: deleteAll is on, so every start clears the preferences store and plays index "
              << c.IndexInList(c.levelIndex, static_cast<int>(list.size())) << "\n";
    return 0;
  }
  const std::filesystem::path prefsFile = dataDir / "prefs.sqlite3";
  int stored = 0, cleared = 0;
  if (std::filesystem::exists(prefsFile)) {
    engine::Prefs::Open(dataDir);
    stored = engine::Prefs::GetInt("levelIndex");
    cleared = engine::Prefs::GetInt("Clearance");
    engine::Prefs::Close();
    std::cout << "progress in " << prefsFile.string() << ": levelIndex " << stored << ", Clearance " << cleared << "\n";
  } else {
    std::cout << "progress: nothing stored in " << dataDir.string() << " (a first start)\n";
  }
  const std::vector<LevelItemPuzzle>& playing = cleared > 0 ? laterStarts : list;
  if (playing.empty()) {
    std::cout << "the next start has no level to play (\"Put some level information\")\n";
    return 0;
  }
  const int restored = stored >= 1 ? stored : 0;
  const int index = c.IndexInList(restored, static_cast<int>(playing.size()));
  std::cout << "the next start plays index " << index << " of the " << (cleared > 0 ? "order after clearance" : "authored order")
            << ": " << Describe(file, playing[static_cast<size_t>(index)], index);
  if (index != restored) std::cout << "; the stored index is outside the list and is brought back to " << index;
  std::cout << "\n";
  return 0;
}

int Fill(LevelListFile& file, const std::string& command, bool dryRun, bool force) {
  LevelControllerPuzzle& c = file.Controller();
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
    return before.empty() || force ? 0 : 1;
  }
  LevelListFile::Write(file.File(), text);
  std::cout << "wrote " << file.File().string() << " (" << c.levelList.size() << " levels; the old file is "
            << file.File().string() << ".bak)\n";
  return 0;
}

}  // namespace

int RunLevelsTool(const Options& options) {
  std::vector<std::string> rest = options.toolArgs;
  // The command and the searched text are words before the flags.
  auto word = [&rest]() -> std::optional<std::string> {
    if (rest.empty() || rest.front().starts_with("-")) return std::nullopt;
    std::string w = rest.front();
    rest.erase(rest.begin());
    return w;
  };
  const std::optional<std::string> command = word();
  const std::optional<std::string> text = command == "find-templates" ? word() : std::nullopt;
  ToolArgs args("levels", rest, {"--scene", "--data-dir", "--content-dir"}, {"--dry-run", "--force", "--help", "-h"});
  if (args.Has("--help") || args.Has("-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!command || (*command != "list" && *command != "fill-from-templates" && *command != "add-empty" &&
                   *command != "find-templates"))
    args.Fail(command ? "unknown command '" + *command + "'" : "expected a command");
  else if (*command == "find-templates" && !text)
    args.Fail("find-templates expects the text to look for");
  if (!args.Ok()) {
    std::fprintf(stderr, "%s\n", args.Error().c_str());
    return 2;
  }
  const std::string scene = args.String("--scene").value_or("0");
  const bool dryRun = args.Has("--dry-run");
  const bool force = args.Has("--force");
  const std::string contentDir = args.String("--content-dir").value_or(options.contentDir);
  const std::string dataDir = args.String("--data-dir").value_or(options.dataDir);

  engine::AppConfig config;
  config.contentDir = contentDir.empty() ? DefaultContentDir() : std::filesystem::path(contentDir);
  engine::Application app(config);
  try {
    if (*command == "find-templates") {
      for (const engine::TemplateRef& t : CommonPelmor::GetPrefab(*text)) std::cout << t.path << "  \"" << t.Name() << "\"\n";
      return 0;
    }
    LevelListFile file(ScenePath(app, scene));
    if (*command == "list")
      return List(file, dataDir.empty() ? engine::Prefs::DefaultDataDir() : std::filesystem::path(dataDir));
    return Fill(file, *command, dryRun, force);
  } catch (const engine::ContentError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "herd levels: %s\n", e.what());
    return 1;
  }
}

}  // namespace herd
