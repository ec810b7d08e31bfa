/*
 * Lays one runway through the runner scene's own generator and prints the outcome as text, as JSON
 * or as a list of crossings. The length and seed come from the options or, when a level is given,
 * from that entry of the scene's level list. The order is fixed: capture the log, load the scene,
 * choose the runway, generate, pass on the captured warnings and errors, then read the segments
 * back from the generator. An error logged on the way ends the run before a report is written.
 */
#include "app/RunwayTool.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/ContentLocation.h"
#include "app/Options.h"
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

std::string Vec(const glm::vec3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
  return text;
}

nlohmann::ordered_json JsonVec(const glm::vec3& v) {
  // Widening to double before rounding keeps float noise out of the JSON: 0.1f would otherwise
  // print as 0.10000000149011612 and comes out as 0.1.
  auto round = [](float x) { return std::round(double(x) * 1000) / 1000; };
  return {round(v.x), round(v.y), round(v.z)};
}

// A missing holder or path counts as 0 anchors, so the report is still written when a lane has
// none.
size_t Anchors(engine::PathHolder* holder) {
  return holder && holder->Path() ? holder->Path()->Anchors().size() : 0;
}

}  // namespace

int RunRunwayTool(const Options& options, std::ostream& out, std::ostream& err) {
  const RunwayOptions& o = options.runway;
  const std::optional<int> length = o.length, seed = o.seed, level = o.level;

  // The tool's own log: warnings and errors go to `err`, one line each.
  engine::LogCapture quiet;
  // Empties the capture after writing, so a later call does not repeat lines; Info lines are
  // dropped.
  auto flush = [&] {
    for (const engine::LogLine& line : quiet.Lines())
      if (line.level != engine::LogLevel::Info)
        err << (line.level == engine::LogLevel::Error ? "error: " : "warning: ")
            << engine::Log::RenderRichText(line.text, false) << "\n";
    quiet.Clear();
  };
  engine::AppConfig config;
  config.contentDir = ContentDirOf(options);
  engine::Application app(config);
  RunwayGenerator* generator = nullptr;
  // An absent length or seed counts as 0, and a given level replaces the whole pair below.
  Runway runway{length.value_or(0), seed.value_or(0)};
  try {
    app.LoadSceneFileNow("scenes/runner.json");
    generator = RunwayGenerator::instance.Get();
    if (!generator) throw engine::ContentError("scenes/runner.json: has no RunwayGenerator");
    if (level) {
      LevelController* controller = LevelController::instance.Get();
      const size_t count = controller ? controller->levelList.size() : 0;
      // The cast turns a negative level into a huge number, so one comparison refuses both ends:
      // in a list of 12, -1 fails just as 12 does. Without a controller the count is 0 and the
      // level is refused here, which keeps the access below off a null pointer.
      if (static_cast<size_t>(*level) >= count) {
        flush();
        err << CommandError("runway", "--level " + std::to_string(*level) + " is outside the runner scene's " +
                                          std::to_string(count) + " levels")
            << "\n";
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
  // Must run before flush(), which empties the capture. Warnings alone do not fail the run, but an
  // error logged while the scene loaded does.
  const bool failed = [&] {
    for (const auto& line : quiet.Lines())
      if (line.level == engine::LogLevel::Error) return true;
    return false;
  }();
  flush();
  if (failed) return 1;

  // Handled ahead of the JSON switch, so a check prints plain lines even with both set. Code 1
  // here means that a crossing was found.
  if (o.check) {
    const std::string name = "runway length=" + std::to_string(runway.length) + " seed=" + std::to_string(runway.seed);
    const std::vector<std::string> crossings = RunnerLevelCheck::CrossingLines(*generator);
    for (const std::string& line : crossings) out << name << ": " << line << "\n";
    if (crossings.empty()) out << name << ": no crossing\n";
    return crossings.empty() ? 0 : 1;
  }

  // The turn each segment carries is the sum of the items before it.
  std::vector<glm::vec3> turns;
  // After the loop this holds the sum over all items, which is the end piece's turn. Items that
  // turn by 90, 0 and 90 about y give segment turns of 0, 90 and 90, and 180 for the end.
  glm::vec3 turn(0);
  for (int index : generator->PickedItems()) {
    turns.push_back(turn);
    turn += generator->allRunwayItems[static_cast<size_t>(index)].rotation;
  }
  const auto& segments = generator->Segments();
  const engine::GameObject* end = generator->runwayEnd.Get();
  if (o.json) {
    nlohmann::ordered_json j;
    j["length"] = runway.length;
    j["seed"] = runway.seed;
    j["width"] = generator->runWayWide;
    // Use this reference only until the next key is added to `j`: ordered_json keeps its members
    // in a vector, which may move them as it grows.
    auto& list = j["segments"] = nlohmann::ordered_json::array();
    // Segments, picked items, forced flags and turns are read by the same index, so entry i of
    // each has to describe the same piece.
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

namespace herd {

int RunRunwayTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunCommand("runway", args, out, err, RunRunwayTool);
}

}  // namespace herd
