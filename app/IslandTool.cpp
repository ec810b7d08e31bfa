#include "app/IslandTool.h"

#include <nlohmann/json.hpp>

#include "app/ContentLocation.h"
#include "app/ToolArgs.h"
#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "runner/IslandGenerator.h"

namespace herd {
namespace {

constexpr const char* kScene = "scenes/islands.json";

constexpr const char* kUsage =
    "usage: herd islands --length L [--seed S] [--json] [--content-dir DIR]\n"
    "\n"
    "Prints the island strip the generator of the islands scene (content/scenes/islands.json)\n"
    "lines up for a length and a seed: one line per piece with its index, its kind and its world\n"
    "position. Equal arguments print equal text.\n"
    "\n"
    "  --length L        pieces in the strip (required, 0 or more)\n"
    "  --seed S          seed of the piece order (default 0)\n"
    "  --json            print one JSON object instead\n"
    "  --content-dir DIR where content files are read from\n"
    "  --help            show this text\n";

}  // namespace

int RunIslandTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ToolArgs a("islands", args, {"--length", "--seed", "--content-dir"}, {"--json", "--help", "-h"});
  if (a.Ok() && (a.Has("--help") || a.Has("-h"))) {
    out << kUsage;
    return 0;
  }
  IslandInfo island;
  const auto length = a.Int("--length");
  const auto seed = a.Int("--seed");
  if (a.Ok() && !length) a.Fail("--length L is required");
  if (a.Ok() && *length < 0) a.Fail("option '--length' expects 0 or more, got " + std::to_string(*length));
  if (!a.Ok()) {
    err << a.Error() << "\n";
    return 2;
  }
  island.length = *length;
  island.seed = seed.value_or(0);

  // The game's own generator on the shipped scene, headless; its log goes to `err`.
  engine::LogCapture log;
  engine::AppConfig config;
  config.contentDir = a.Has("--content-dir") ? std::filesystem::path(*a.Text("--content-dir")) : DefaultContentDir();
  engine::Application app(config);
  IslandGenerator* generator = nullptr;
  try {
    app.LoadSceneFileNow(kScene);
    if (engine::GameObject* go = engine::GameObject::Find("Island Generator"))
      generator = go->GetComponent<IslandGenerator>();
  } catch (const engine::ContentError& e) {
    err << "herd islands: " << e.what() << "\n";
    return 1;
  }
  if (!generator) {
    err << "herd islands: " << kScene << " has no object \"Island Generator\" with an IslandGenerator\n";
    return 1;
  }
  generator->Generate(island);
  for (const engine::LogLine& line : log.Lines())
    if (line.level != engine::LogLevel::Info)
      err << (line.level == engine::LogLevel::Error ? "error: " : "warning: ") << line.text << "\n";

  nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
  for (size_t i = 0; i < generator->Islands.size(); ++i) {
    const engine::Ref<engine::GameObject>& piece = generator->Islands[i];
    const glm::vec3 p = piece->transform().Position();
    if (a.Has("--json"))
      pieces.push_back({{"index", i}, {"kind", piece->Name()}, {"position", {p.x, p.y, p.z}}});
    else
      out << i << " " << piece->Name() << " (" << p.x << ", " << p.y << ", " << p.z << ")\n";
  }
  if (a.Has("--json")) {
    nlohmann::ordered_json j;
    j["length"] = island.length;
    j["seed"] = island.seed;
    j["pieces"] = pieces;
    out << j.dump(2) << "\n";
  }
  return 0;
}

}  // namespace herd
