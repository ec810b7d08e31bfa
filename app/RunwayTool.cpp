#include "app/RunwayTool.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/ContentLocation.h"
#include "app/ToolArgs.h"
#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/path/PathHolder.h"
#include "runner/LevelController.h"
#include "runner/RunnerLevelCheck.h"
#include "runner/RunwayGenerator.h"

namespace herd {
namespace {

constexpr const char* kUsage =
    "usage: herd runway (--length L --seed S | --level N) [--json | --check] [--content-dir DIR]\n"
    "\n"
    "Lays the runway of the runner scene (content/scenes/runner.json) with the scene's own\n"
    "generator and prints, per segment, the item picked, whether it was forced after a long\n"
    "turn, its world position and the turn it carries; then the anchor count of each lane\n"
    "path and where the end piece stands. Equal arguments print equal text.\n"
    "\n"
    "  --length L         segments to lay (0 or more)\n"
    "  --seed S           seed of the segment choice (default 0)\n"
    "  --level N          lay the runway of level N of the scene's level list instead\n"
    "  --json             print one JSON object instead\n"
    "  --check            print one line per stretch that runs over an earlier one (three\n"
    "                     or more pieces back) and exit 1 when there is any\n"
    "  --content-dir DIR  read the content from DIR\n"
    "  --help             show this text\n";

std::string Vec(const glm::vec3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
  return text;
}

nlohmann::ordered_json JsonVec(const glm::vec3& v) {
  auto round = [](float x) { return std::round(double(x) * 1000) / 1000; };
  return {round(v.x), round(v.y), round(v.z)};
}

size_t Anchors(engine::PathHolder* holder) {
  return holder && holder->Path() ? holder->Path()->Anchors().size() : 0;
}

}  // namespace

int RunRunwayTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ToolArgs a("runway", args, {"--length", "--seed", "--level", "--content-dir"}, {"--json", "--check", "--help", "-h"});
  if (a.Ok() && (a.Has("--help") || a.Has("-h"))) {
    out << kUsage;
    return 0;
  }
  const auto length = a.Int("--length");
  const auto seed = a.Int("--seed");
  const auto level = a.Int("--level");
  if (a.Ok() && length && level) a.Fail("give --length or --level, not both");
  if (a.Ok() && !length && !level) a.Fail("--length L (or --level N) is required");
  if (a.Ok() && a.Has("--json") && a.Has("--check")) a.Fail("give --json or --check, not both");
  if (a.Ok() && level && seed) a.Fail("--seed comes with --length; a level has its own seed");
  if (a.Ok() && length && *length < 0) a.Fail("--length expects 0 or more, got " + std::to_string(*length));
  if (a.Ok() && level && *level < 0) a.Fail("--level expects 0 or more, got " + std::to_string(*level));
  if (!a.Ok()) {
    err << a.Error() << "\n";
    return 2;
  }

  // The tool's own log: warnings and errors go to `err`, one line each.
  engine::LogCapture quiet;
  auto flush = [&] {
    for (const engine::LogLine& line : quiet.Lines())
      if (line.level != engine::LogLevel::Info)
        err << (line.level == engine::LogLevel::Error ? "error: " : "warning: ")
            << engine::Log::RenderRichText(line.text, false) << "\n";
    quiet.Clear();
  };
  engine::AppConfig config;
  config.contentDir = DefaultContentDir();
  if (auto dir = a.String("--content-dir")) config.contentDir = *dir;
  engine::Application app(config);
  RunwayGenerator* generator = nullptr;
  Runway runway{length.value_or(0), seed.value_or(0)};
  try {
    app.LoadSceneFileNow("scenes/runner.json");
    generator = RunwayGenerator::instance.Get();
    if (!generator) throw engine::ContentError("scenes/runner.json: has no RunwayGenerator");
    if (level) {
      LevelController* controller = LevelController::instance.Get();
      const size_t count = controller ? controller->levelList.size() : 0;
      if (static_cast<size_t>(*level) >= count) {
        flush();
        err << "herd runway: --level " << *level << " is outside the runner scene's " << count << " levels\n";
        return 2;
      }
      runway = controller->levelList[static_cast<size_t>(*level)].map;
    }
  } catch (const engine::ContentError& e) {
    flush();
    err << "herd runway: " << e.what() << "\n";
    return 1;
  }
  generator->Generate(runway, true);
  const bool failed = [&] {
    for (const auto& line : quiet.Lines())
      if (line.level == engine::LogLevel::Error) return true;
    return false;
  }();
  flush();
  if (failed) return 1;

  if (a.Has("--check")) {
    const std::string name = "runway length=" + std::to_string(runway.length) + " seed=" + std::to_string(runway.seed);
    const std::vector<std::string> crossings = RunnerLevelCheck::CrossingLines(*generator);
    for (const std::string& line : crossings) out << name << ": " << line << "\n";
    if (crossings.empty()) out << name << ": no crossing\n";
    return crossings.empty() ? 0 : 1;
  }

  // The turn each segment carries is the sum of the items before it.
  std::vector<glm::vec3> turns;
  glm::vec3 turn(0);
  for (int index : generator->PickedItems()) {
    turns.push_back(turn);
    turn += generator->allRunwayItems[static_cast<size_t>(index)].rotation;
  }
  const auto& segments = generator->Segments();
  const engine::GameObject* end = generator->runwayEnd.Get();
  if (a.Has("--json")) {
    nlohmann::ordered_json j;
    j["length"] = runway.length;
    j["seed"] = runway.seed;
    j["width"] = generator->runWayWide;
    auto& list = j["segments"] = nlohmann::ordered_json::array();
    for (size_t i = 0; i < segments.size(); ++i) {
      const RunwayItem& item = generator->allRunwayItems[static_cast<size_t>(generator->PickedItems()[i])];
      list.push_back({{"item", generator->PickedItems()[i]},
                      {"template", item.obj.path},
                      {"forced", bool(generator->ForcedItems()[i])},
                      {"position", JsonVec(segments[i]->transform().Position())},
                      {"turn", JsonVec(turns[i])}});
    }
    j["lanes"] = {{"left", Anchors(generator->PathLeftCreator())},
                  {"center", Anchors(generator->PathCenterCreator())},
                  {"right", Anchors(generator->PathRightCreator())}};
    if (end) j["end"] = {{"position", JsonVec(end->transform().Position())}, {"turn", JsonVec(turn)}};
    else j["end"] = nullptr;
    out << j.dump(2) << "\n";
    return 0;
  }
  out << "runway length=" << runway.length << " seed=" << runway.seed << " width=" << generator->runWayWide << "\n";
  for (size_t i = 0; i < segments.size(); ++i) {
    const int index = generator->PickedItems()[i];
    out << "segment " << i << " item=" << index << " (" << generator->allRunwayItems[static_cast<size_t>(index)].obj.path
        << ") forced=" << (generator->ForcedItems()[i] ? "yes" : "no")
        << " position=" << Vec(segments[i]->transform().Position()) << " turn=" << Vec(turns[i]) << "\n";
  }
  out << "lanes left=" << Anchors(generator->PathLeftCreator()) << " center=" << Anchors(generator->PathCenterCreator())
      << " right=" << Anchors(generator->PathRightCreator()) << "\n";
  if (end) out << "end position=" << Vec(end->transform().Position()) << " turn=" << Vec(turn) << "\n";
  else out << "end none\n";
  return 0;
}

}  // namespace herd
