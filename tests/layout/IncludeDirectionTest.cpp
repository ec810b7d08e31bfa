#include <gtest/gtest.h>

#include <cctype>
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

/// Within the game module, the folders a folder builds on besides itself; any other include of
/// another game folder runs the wrong way (or starts a cycle).
const std::map<std::string, std::set<std::string>> kGameFolderUses = {
    {"puzzle", {"animals", "analytics"}},
    {"runner", {"input"}},
};

fs::path SourceRoot() { return fs::path(HERD_TEST_DATA_DIR).parent_path().parent_path(); }

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The file patterns of a list in cmake/Sources.cmake (`set(NAME ...)`), as regular expressions
/// that match a source of the pattern or a header beside it.
std::vector<std::regex> PatternsOf(const std::string& sources, const std::string& list) {
  std::smatch found;
  const std::regex block("set\\(" + list + "([^)]*)\\)");
  std::vector<std::regex> out;
  if (!std::regex_search(sources, found, block)) return out;
  std::istringstream words(found[1].str());
  for (std::string word; words >> word;) {
    std::string pattern;
    for (char c : word.substr(0, word.rfind('.'))) {
      if (c == '*') pattern += "[^/]*";
      else if (std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_') pattern += c;
      else pattern += std::string("\\") + c;
    }
    out.emplace_back(pattern + "\\.(cpp|h)");
  }
  return out;
}

/// A file's layer by the one statement of module membership, cmake/Sources.cmake.
class Membership {
 public:
  explicit Membership(const std::string& sources)
      : toolkitElsewhere_(PatternsOf(sources, "HERD_TOOLKIT_ELSEWHERE")),
        gameInToolkit_(PatternsOf(sources, "HERD_GAME_IN_TOOLKIT")) {}

  bool Known() const { return !toolkitElsewhere_.empty(); }

  /// Null for a folder that is no part of a module (tests, benchmarks, content).
  std::optional<Layer> LayerOf(const std::string& relative) const {
    const std::string folder = relative.substr(0, relative.find('/'));
    if (folder == "engine") return Layer::Engine;
    if (folder == "app") return Layer::App;
    if (folder == "toolkit") return Matches(gameInToolkit_, relative) ? Layer::Game : Layer::Toolkit;
    if (Matches(toolkitElsewhere_, relative)) return Layer::Toolkit;
    if (IsGameFolder(folder)) return Layer::Game;
    return std::nullopt;
  }

  static bool IsGameFolder(const std::string& folder) {
    static const std::set<std::string> folders = {"puzzle", "animals", "runner", "input",
                                                  "graphnodes", "ambient", "analytics"};
    return folders.count(folder) > 0;
  }

 private:
  static bool Matches(const std::vector<std::regex>& patterns, const std::string& relative) {
    for (const std::regex& p : patterns)
      if (std::regex_match(relative, p)) return true;
    return false;
  }
  std::vector<std::regex> toolkitElsewhere_;
  std::vector<std::regex> gameInToolkit_;
};

/// Every "#include" of our own headers that runs against the layers, one line each:
/// "<file>:<line>: <what> includes <header> (<why>)".
std::vector<std::string> WrongWayIncludes(const fs::path& root, const Membership& modules) {
  std::vector<std::string> wrong;
  const std::regex include("^\\s*#\\s*include\\s+\"([a-z]+/[^\"]+)\"");
  std::vector<fs::path> files;
  for (const auto& folder : fs::directory_iterator(root)) {
    const std::string name = folder.path().filename().string();
    if (!folder.is_directory() || !modules.LayerOf(name + "/x.h")) continue;  // build trees, tests, content
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  for (const fs::path& path : files) {
    const auto entry = fs::directory_entry(path);
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string file = fs::relative(entry.path(), root).generic_string();
    const std::optional<Layer> from = modules.LayerOf(file);
    if (!from) continue;
    std::ifstream in(entry.path());
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
      ++lineNumber;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1].str();
      const std::optional<Layer> to = modules.LayerOf(header);
      if (!to) continue;
      const std::string place = file + ":" + std::to_string(lineNumber) + ": ";
      if (*to > *from) {
        wrong.push_back(place + "the " + NameOf(*from) + " includes " + header + " of the " + NameOf(*to));
        continue;
      }
      const std::string fromFolder = file.substr(0, file.find('/'));
      const std::string toFolder = header.substr(0, header.find('/'));
      if (*from != Layer::Game || *to != Layer::Game || fromFolder == toFolder) continue;
      if (!Membership::IsGameFolder(fromFolder) || !Membership::IsGameFolder(toFolder)) continue;
      auto uses = kGameFolderUses.find(fromFolder);
      if (uses == kGameFolderUses.end() || !uses->second.count(toFolder))
        wrong.push_back(place + fromFolder + "/ includes " + header + " (" + fromFolder + "/ does not build on " +
                        toFolder + "/)");
    }
  }
  return wrong;
}

TEST(IncludeDirection, EveryIncludeRunsDownTheLayers) {
  const fs::path root = SourceRoot();
  const Membership modules(ReadText(root / "cmake" / "Sources.cmake"));
  ASSERT_TRUE(modules.Known()) << "no HERD_TOOLKIT_ELSEWHERE list in cmake/Sources.cmake";
  std::string report;
  for (const std::string& line : WrongWayIncludes(root, modules)) report += line + "\n";
  EXPECT_EQ(report, "");
}

TEST(IncludeDirection, MembershipFollowsTheSourceLists) {
  const Membership modules(ReadText(SourceRoot() / "cmake" / "Sources.cmake"));
  struct Case {
    const char* file;
    Layer layer;
  };
  const Case cases[] = {
      {"engine/Content.h", Layer::Engine},
      {"toolkit/Singleton.h", Layer::Toolkit},
      {"toolkit/Common.cpp", Layer::Game},  // the game's helper kept beside the toolkit
      {"puzzle/LevelControllerPuzzle.cpp", Layer::Toolkit},
      {"puzzle/LevelControllerPuzzle.h", Layer::Toolkit},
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
