#include "app/CheckContent.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "app/ContentLocation.h"
#include "engine/AnimatorController.h"
#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/Errors.h"
#include "engine/Registry.h"
#include "engine/graph/GraphAsset.h"
#include "engine/Log.h"
#include "engine/image/Image.h"
#include "runner/LaneRunner.h"
#include "runner/LevelController.h"
#include "runner/RunnerLevelCheck.h"
#include "runner/RunwayGenerator.h"
#include "toolkit/PelmorStringExtensions.h"

namespace herd {
namespace {

namespace fs = std::filesystem;

// The order here is the order of the kinds in the summary line, since the counts sit in a map
// keyed by this enum.
enum class Kind { Scene, Template, Graph, Animator, Settings, Image, Unknown };

const char* KindName(Kind kind, bool plural) {
  switch (kind) {
    case Kind::Scene: return plural ? "scenes" : "scene";
    case Kind::Template: return plural ? "templates" : "template";
    case Kind::Graph: return plural ? "graphs" : "graph";
    case Kind::Animator: return plural ? "animator controllers" : "animator controller";
    case Kind::Settings: return plural ? "settings assets" : "settings asset";
    case Kind::Image: return plural ? "images" : "image";
    case Kind::Unknown: return plural ? "other files" : "other file";
  }
  return "";
}

/// What a file is: by the folder it is in, else by the keys it has.
Kind KindOf(const std::string& path, const engine::Json* json) {
  // The extension is tested before the folder, so a picture stored under templates/ is decoded as
  // an image and not handed to the template loader.
  if (fs::path(path).extension() == ".png") return Kind::Image;
  const std::string top = path.substr(0, path.find('/'));
  static const std::map<std::string, Kind> folders = {{"scenes", Kind::Scene},     {"templates", Kind::Template},
                                                      {"graphs", Kind::Graph},     {"animators", Kind::Animator},
                                                      {"settings", Kind::Settings}};
  // A path without a slash makes `top` the whole file name, so the slash test keeps a file in the
  // root from passing for a folder. "graphs/a/b.json" gives "graphs" and is a Graph however deep
  // it lies.
  if (auto it = folders.find(top); it != folders.end() && path.find('/') != std::string::npos) return it->second;
  if (!json || !json->is_object()) return Kind::Unknown;
  // The order decides when several keys are present: a file with both "objects" and "children" is
  // a scene. Template comes last because its keys are tested singly.
  if (json->contains("objects")) return Kind::Scene;
  if (json->contains("nodes")) return Kind::Graph;
  if (json->contains("layers")) return Kind::Animator;
  if (json->contains("type") && json->contains("fields")) return Kind::Settings;
  if (json->contains("components") || json->contains("children") || json->contains("template")) return Kind::Template;
  return Kind::Unknown;
}

class Checker {
 public:
  explicit Checker(engine::Application& app) : app_(app) {}

  void Run() {
    std::vector<std::string> shipped;
    Guarded("build.json", [&] { shipped = engine::Content::ReadBuildList(app_.ContentDir()); });
    std::set<std::string> seen;
    for (size_t i = 0; i < shipped.size(); ++i) {
      const std::string path = fs::path(shipped[i]).lexically_normal().generic_string();
      if (!seen.insert(path).second) continue;
      const std::string place = "build.json: $.scenes[" + std::to_string(i) + "]: ";
      std::filesystem::path full;
      try {
        full = engine::Content::Resolve(path);
      } catch (const engine::ContentError& e) {
        Problem(place + e.what());
        continue;
      }
      std::error_code ec;
      if (!fs::is_regular_file(full, ec)) {
        Problem(place + "expected a scene file, there is no '" + path + "'");
        continue;
      }
      if (!CheckFile(path, Kind::Scene)) continue;
      CheckProgressKept(path);
      if (std::string at = RunnerLevelsPlace(path); !at.empty()) runnerScenes_.emplace_back(path, std::move(at));
    }
    for (const std::string& path : ContentFiles()) {
      if (seen.count(path)) continue;
      if (path == "build.json") continue;
      engine::Json json;
      bool parsed = false;
      if (fs::path(path).extension() == ".json") {
        parsed = Guarded(path, [&] { json = engine::Content::ReadJson(path); });
        if (!parsed) {
          ++counts_[KindOf(path, nullptr)];  // counted as what its folder says, though unreadable
          continue;
        }
      }
      CheckFile(path, KindOf(path, parsed ? &json : nullptr));
    }
    // Last: these checks play the scenes' own builds in the checker's application.
    // Bindings captured by name: Clang 14 cannot capture a structured binding.
    for (const auto& [scene, at] : runnerScenes_)
      Guarded(scene, [this, &scene = scene, &at = at] { CheckRunnerLevels(scene, at); });
  }

  const std::vector<std::string>& Problems() const { return problems_; }

  // Joins the counts, for example "3 scenes, 1 graph". A kind that was not met has no map entry
  // and so is not listed.
  std::string Summary() const {
    std::string out;
    for (const auto& [kind, count] : counts_) {
      if (!out.empty()) out += ", ";
      out += std::to_string(count) + " " + KindName(kind, count != 1);
    }
    return out.empty() ? "no content" : out;
  }

 private:
  void Problem(std::string line) { problems_.push_back(std::move(line)); }

  /// Runs one check of `file`; whatever it throws becomes problem lines (every line a load
  /// found), so no file stops the run. False when it threw.
  template <class Check>
  bool Guarded(const std::string& file, Check&& check) {
    try {
      check();
      return true;
    } catch (const engine::ContentError& e) {
      for (std::string& line : e.Lines()) Problem(std::move(line));
    } catch (const std::exception& e) {
      Problem(file + ": $: " + e.what());
    }
    return false;
  }

  /// Every .json and .png file of the content folder, in natural order of their paths.
  std::vector<std::string> ContentFiles() const {
    std::vector<std::string> files;
    const fs::path root = app_.ContentDir();
    std::error_code ec;
    // The error code forms of the constructor and of increment do not throw when a folder cannot
    // be opened: the walk ends and the files found so far are kept.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const fs::path& p = it->path();
      if (it->is_regular_file() && (p.extension() == ".json" || p.extension() == ".png"))
        files.push_back(p.lexically_relative(root).generic_string());
    }
    // Directory iteration has no defined order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end(), Pelmor::PelmorStringExtensions::NaturalLess);
    return files;
  }

  /// Loads one file as the game would; true when it loaded without a problem.
  bool CheckFile(const std::string& path, Kind kind) {
    ++counts_[kind];
    const size_t before = problems_.size();
    const bool loaded = Guarded(path, [&] {
      switch (kind) {
        case Kind::Scene: {
          // Built aside and never woken: nothing of it runs.
          entries_.clear();
          engine::LoadedScene loaded = engine::Content::LoadScene(app_, path, -1, {.listComponents = true});
          loaded.scene->DestroyAll();
          entries_ = std::move(loaded.components);
          for (engine::ComponentEntry& entry : entries_) entry.component = nullptr;  // destroyed
          break;
        }
        case Kind::Template: (void)engine::Content::Template(path); break;
        case Kind::Graph: (void)engine::GraphAsset::Load(path); break;
        case Kind::Animator: (void)engine::AnimatorController::Load(path); break;
        case Kind::Settings: CheckSettings(path); break;
        case Kind::Image: {
          const engine::Result<engine::Image> image = engine::Image::Load(engine::Content::Resolve(path).string());
          if (!image) Problem(path + ": $: expected a picture that decodes (" + image.Error() + ")");
          break;
        }
        case Kind::Unknown:
          Problem(path + ": $: expected a scene, template, graph, animator controller or settings asset (put it in "
                         "scenes/, templates/, graphs/, animators/ or settings/)");
          break;
      }
    });
    return loaded && problems_.size() == before;
  }

  // Finds the loader registered for the file's "type" and runs it. A ContentError from the read or
  // from the loader is left to CheckFile.
  void CheckSettings(const std::string& path) {
    const engine::Json json = engine::Content::ReadJson(path);
    // end() stands for "not found" in both branches, so one test below covers a file that is not
    // an object and one without the key.
    const auto type = json.is_object() ? json.find("type") : json.end();
    if (type == json.end() || !type->is_string()) {
      Problem(path + ": $: expected \"type\" naming the settings type and \"fields\"");
      return;
    }
    const engine::AssetTypes::Load load = engine::AssetTypes::Find(type->get<std::string>());
    if (!load) {
      Problem(path + ": $.type: unknown settings type '" + type->get<std::string>() + "'");
      return;
    }
    load(path);
  }

  /// A shipped scene must not clear the store on every start: each component whose type has a
  /// `deleteAll` field (the level controllers) must set it false, since it is on when left out.
  /// Only for a scene that loaded, from the entries its load listed.
  void CheckProgressKept(const std::string& scene) {
    for (const engine::ComponentEntry& entry : entries_) {
      const engine::ComponentType* info = engine::ComponentRegistry::Lookup(entry.json["type"].get<std::string>());
      if (!info || std::find(info->fields.begin(), info->fields.end(), "deleteAll") == info->fields.end()) continue;
      const std::string place = entry.where + ".fields";
      const std::string why = " in the shipped scene " + scene + " (left on, every start clears the player's progress)";
      const auto fields = entry.json.find("fields");
      const bool present = fields != entry.json.end() && fields->is_object() && fields->contains("deleteAll");
      if (!present) Problem(entry.file + ": " + place + ": expected \"deleteAll\": false" + why);
      else if ((*fields)["deleteAll"] != false) Problem(entry.file + ": " + place + ".deleteAll: expected false" + why);
    }
  }

  /// Where the level list of a loaded scene's runner level controller is written: the first
  /// LevelController among the components of the scene's top-level objects; empty without one.
  std::string RunnerLevelsPlace(const std::string& scene) const {
    for (const engine::ComponentEntry& entry : entries_)
      if (entry.file == scene && entry.where.find(".children") == std::string::npos &&
          entry.json["type"] == "LevelController")
        return entry.where + ".fields.levelList";
    return {};
  }

  /// Every level of a shipped runner scene (one with a LevelController), built with its own
  /// length and seed: its runway must not run over itself and no row of obstacles may close
  /// all three lanes.
  void CheckRunnerLevels(const std::string& scene, const std::string& at) {
    engine::LogCapture quiet;  // the builds' own lines are not the checker's
    try {
      app_.LoadSceneFileNow(scene);
    } catch (const engine::ContentError&) {
      return;  // reported by the load
    }
    LevelController* controller = LevelController::instance.Get();
    RunwayGenerator* runway = controller ? controller->map.Get() : nullptr;
    const LaneRunner* runner = app_.FindFirst<LaneRunner>();
    if (!runway) return;
    for (size_t i = 0; i < controller->levelList.size(); ++i) {
      const Runway map = controller->levelList[i].map;
      const std::string where = scene + ": " + at + "[" + std::to_string(i) + "]: level " + std::to_string(i) +
                                " (runway length " + std::to_string(map.length) + ", seed " + std::to_string(map.seed) + "): ";
      controller->levelIndex = static_cast<int>(i);
      controller->BuildLevelEditor();
      for (const std::string& line : RunnerLevelCheck::CrossingLines(*runway))
        Problem(where + line + "; expected a runway that never runs over itself");
      if (runner)
        for (const std::string& line : RunnerLevelCheck::BlockedRows(*runner))
          Problem(where + line + "; expected a free lane past every row of obstacles");
    }
  }

  engine::Application& app_;
  /// The components the last scene load built, with their entries.
  std::vector<engine::ComponentEntry> entries_;
  /// Shipped scenes with a runner level controller, and where its level list is written.
  std::vector<std::pair<std::string, std::string>> runnerScenes_;
  std::vector<std::string> problems_;
  std::map<Kind, int> counts_;
};

}  // namespace

int RunCheckContent(const Options& options) {
  const fs::path folder = ContentDirOf(options);
  if (!fs::is_directory(folder)) {
    std::fprintf(stderr, "herd check-content: no content folder at %s\n", folder.string().c_str());
    return 2;
  }
  const ContentReport report = CheckContentFolder(folder);
  for (const std::string& line : report.problems) std::printf("%s\n", line.c_str());
  const size_t problems = report.problems.size();
  std::printf("check-content: %s: %zu problem%s\n", report.summary.c_str(), problems, problems == 1 ? "" : "s");
  return problems ? 1 : 0;
}

ContentReport CheckContentFolder(const std::filesystem::path& contentDir) {
  engine::AppConfig config;
  config.contentDir = contentDir;
  engine::Application app(config);
  Checker checker(app);
  checker.Run();
  return {checker.Problems(), checker.Summary()};
}

}  // namespace herd
