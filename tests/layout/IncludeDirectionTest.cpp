#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The layers in the order they build on each other: a file may include its own layer's
/// headers and those of the layers before it.
enum class Layer { Engine, Toolkit, Game, App };

const char* NameOf(Layer layer) {
  switch (layer) {
    case Layer::Engine: return "engine";
    case Layer::Toolkit: return "toolkit module";
    case Layer::Game: return "game module";
    case Layer::App: return "app";
  }
  return "?";
}

/// The folders each folder of the modules builds on besides itself; an include of any other
/// folder runs the wrong way (or starts a cycle), whatever module the two files are in.
const std::map<std::string, std::set<std::string>> kFolderUses = {
    {"engine", {}},
    {"toolkit", {"engine"}},
    {"input", {"engine"}},
    {"analytics", {"engine"}},
    {"animals", {"engine", "toolkit"}},
    {"ambient", {"engine", "toolkit"}},
    {"graphnodes", {"engine", "toolkit"}},
    {"puzzle", {"engine", "toolkit", "animals", "analytics"}},
    {"runner", {"engine", "toolkit", "input"}},
    {"app", {"engine", "toolkit", "puzzle", "animals", "runner", "input", "graphnodes", "ambient", "analytics"}},
};

fs::path SourceRoot() { return fs::path(HERD_TEST_DATA_DIR).parent_path().parent_path(); }

std::string FolderOf(const std::string& relative) { return relative.substr(0, relative.find('/')); }

/// Every file's module, as cmake/Sources.cmake lists it (the build writes the lists out, one
/// "<module> <file>" a line).
class Membership {
 public:
  explicit Membership(const fs::path& listing) {
    std::ifstream in(listing);
    std::string module, file;
    while (in >> module >> file) {
      if (module == "engine") layers_[file] = Layer::Engine;
      else if (module == "toolkit") layers_[file] = Layer::Toolkit;
      else if (module == "game") layers_[file] = Layer::Game;
      else layers_[file] = Layer::App;  // app and the program's own files
    }
  }

  bool Known() const { return !layers_.empty(); }

  /// Null for a file in no list (tests, benchmarks, generated headers, a file not yet listed).
  std::optional<Layer> LayerOf(const std::string& relative) const {
    auto it = layers_.find(relative);
    if (it == layers_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, Layer> layers_;
};

/// The .h and .cpp files of the module folders, relative to the root.
std::vector<std::string> ModuleFolderFiles(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& [folder, uses] : kFolderUses)
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
        files.push_back(fs::relative(entry.path(), root).generic_string());
    }
  return files;
}

/// Every "#include" of our own headers that runs against the layers or the folders, and every
/// file in no module list, one line each: "<file>:<line>: <what is wrong>".
std::vector<std::string> WrongWayIncludes(const fs::path& root, const Membership& modules) {
  std::vector<std::string> wrong;
  const std::regex include("^\\s*#\\s*include\\s+\"([a-z]+/[^\"]+)\"");
  for (const std::string& file : ModuleFolderFiles(root)) {
    const std::optional<Layer> from = modules.LayerOf(file);
    if (!from) {
      wrong.push_back(file + ": in no module list of cmake/Sources.cmake");
      continue;
    }
    const std::string fromFolder = FolderOf(file);
    std::ifstream in(root / file);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
      ++lineNumber;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1].str();
      const std::string toFolder = FolderOf(header);
      if (!kFolderUses.count(toFolder)) continue;  // generated headers
      const std::string place = file + ":" + std::to_string(lineNumber) + ": ";
      if (toFolder != fromFolder && !kFolderUses.at(fromFolder).count(toFolder))
        wrong.push_back(place + fromFolder + "/ includes " + header + " (" + fromFolder + "/ does not build on " +
                        toFolder + "/)");
      const std::optional<Layer> to = modules.LayerOf(header);
      if (to && *to > *from)
        wrong.push_back(place + "the " + NameOf(*from) + " includes " + header + " of the " + NameOf(*to));
    }
  }
  return wrong;
}

TEST(IncludeDirection, EveryIncludeRunsDownTheLayersAndFolders) {
  const fs::path root = SourceRoot();
  const Membership modules(HERD_SOURCE_MODULES);
  ASSERT_TRUE(modules.Known()) << "no module lists in " << HERD_SOURCE_MODULES;
  std::string report;
  for (const std::string& line : WrongWayIncludes(root, modules)) report += line + "\n";
  EXPECT_EQ(report, "");
}

TEST(IncludeDirection, MembershipFollowsTheSourceLists) {
  const Membership modules(HERD_SOURCE_MODULES);
  struct Case {
    const char* file;
    Layer layer;
  };
  const Case cases[] = {
      {"engine/Content.h", Layer::Engine},
      {"engine/physics/Physics.cpp", Layer::Engine},
      {"toolkit/Singleton.h", Layer::Toolkit},
      {"toolkit/Common.cpp", Layer::Game},  // the game's helper kept beside the toolkit
      {"puzzle/LevelControllerPuzzle.cpp", Layer::Toolkit},
      {"puzzle/LevelControllerPuzzle.h", Layer::Toolkit},
      {"puzzle/LevelItemPuzzle.h", Layer::Toolkit},
      {"puzzle/PuzzleManager.h", Layer::Game},
      {"animals/EasyRagdoll.h", Layer::Toolkit},
      {"animals/AnimalBody.cpp", Layer::Game},
      {"app/main.cpp", Layer::App},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(modules.LayerOf(c.file), c.layer);
  }
  EXPECT_EQ(modules.LayerOf("tests/main.cpp"), std::nullopt);
}

}  // namespace
