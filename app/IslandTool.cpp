/*
 * Builds an island strip by loading the islands scene into an Application of its own and running
 * that scene's IslandGenerator for the requested length and seed. The pieces are then read back
 * from the generator and written to `out`, as text lines or as one JSON object, while failures and
 * captured warnings go to `err`. The entry point that takes raw arguments reaches the same code
 * through RunCommand.
 */
#include "app/IslandTool.h"

#include <nlohmann/json.hpp>

#include "app/ContentLocation.h"
#include "app/Options.h"
#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "runner/IslandGenerator.h"

namespace herd {
namespace {

constexpr const char* kScene = "scenes/islands.json";

}  // namespace

int RunIslandTool(const Options& options, std::ostream& out, std::ostream& err) {
  const IslandsOptions& o = options.islands;
  IslandInfo island;
  // Precondition: length holds a value, since it is dereferenced here without a test.
  island.length = *o.length;
  island.seed = o.seed;

  // The game's own generator on the shipped scene, headless; its log goes to `err`.
  engine::LogCapture log;
  engine::AppConfig config;
  config.contentDir = ContentDirOf(options);
  // Declared outside the try block because the generator found in its scene is still used after
  // the block ends.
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
  // Info lines are dropped, and a warning or error logged here leaves the exit code at 0.
  for (const engine::LogLine& line : log.Lines())
    if (line.level != engine::LogLevel::Info)
      err << (line.level == engine::LogLevel::Error ? "error: " : "warning: ") << line.text << "\n";

  nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
  for (size_t i = 0; i < generator->Islands.size(); ++i) {
    const engine::Ref<engine::GameObject>& piece = generator->Islands[i];
    const glm::vec3 p = piece->transform().Position();
    if (o.json)
      pieces.push_back({{"index", i}, {"kind", piece->Name()}, {"position", {p.x, p.y, p.z}}});
    else
      out << i << " " << piece->Name() << " (" << p.x << ", " << p.y << ", " << p.z << ")\n";
  }
  if (o.json) {
    nlohmann::ordered_json j;
    j["length"] = island.length;
    j["seed"] = island.seed;
    j["pieces"] = pieces;
    out << j.dump(2) << "\n";
  }
  return 0;
}

}  // namespace herd

namespace herd {

int RunIslandTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunCommand("islands", args, out, err, RunIslandTool);
}

}  // namespace herd
