#include "app/TileMapTool.h"

#include <nlohmann/json.hpp>

#include "app/ToolArgs.h"
#include "runner/TileMap.h"

namespace herd {
namespace {

constexpr const char* kUsage =
    "usage: herd tilemap --size WxH [--percent P] [--seed S] [--json] [--check]\n"
    "\n"
    "Prints the tile map the runner's map generator builds for a size, an obstacle percent and\n"
    "a seed: one line per row from the top (y = H-1) down, x from left to right, '#' an\n"
    "obstacle, '.' a free tile, 'C' the centre; then the candidates drawn, the obstacles\n"
    "accepted, the candidates rejected and the free tiles. Equal arguments print equal text.\n"
    "\n"
    "  --size WxH     columns and rows (required)\n"
    "  --percent P    share of the tiles tried as obstacles, 0 to 1 (default 0.2)\n"
    "  --seed S       seed of the tile order (default 0)\n"
    "  --json         print one JSON object instead\n"
    "  --check        also run the reference flood-fill selection and fail on any difference\n"
    "  --help         show this text\n";

}  // namespace

int RunTileMapTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ToolArgs a("tilemap", args, {"--size", "--percent", "--seed"}, {"--json", "--check", "--help", "-h"});
  if (a.Ok() && (a.Has("--help") || a.Has("-h"))) {
    out << kUsage;
    return 0;
  }
  TileMap::Map map;
  const auto size = a.Size("--size");
  const auto percent = a.Float("--percent");
  const auto seed = a.Int("--seed");
  if (a.Ok() && !size) a.Fail("--size WxH is required");
  if (a.Ok()) {
    map.mapSize = TileMap::TileItem(size->first, size->second);
    map.obstaclePercent = percent.value_or(0.2f);
    map.seed = seed.value_or(0);
    if (auto error = TileMap::SizeError(map)) a.Fail(*error);
  }
  if (!a.Ok()) {
    err << a.Error() << "\n";
    return 2;
  }
  if (auto warning = TileMap::PercentWarning(map)) err << "warning: " << *warning << "\n";
  if (map.mapSize.x % 2 != 0 || map.mapSize.y % 2 != 0)
    err << "warning: odd size " << map.mapSize.x << "x" << map.mapSize.y
        << ": the map is shifted half a tile towards +x or +z\n";

  const TileMap::ObstacleChoice choice = TileMap::ChooseObstacles(map, TileMap::Selection::ObstacleGroups);
  if (a.Has("--json")) {
    nlohmann::ordered_json j;
    j["width"] = map.mapSize.x;
    j["height"] = map.mapSize.y;
    j["percent"] = map.obstaclePercent;
    j["seed"] = map.seed;
    j["center"] = {map.MapCenter().x, map.MapCenter().y};
    j["candidates"] = choice.candidates;
    j["accepted"] = choice.accepted.size();
    j["rejected"] = choice.rejected;
    j["free"] = choice.FreeTiles();
    auto& obstacles = j["obstacles"] = nlohmann::ordered_json::array();
    for (const TileMap::TileItem& t : choice.accepted) obstacles.push_back({t.x, t.y});
    auto& rows = j["rows"] = nlohmann::ordered_json::array();
    const std::string picture = TileMap::Picture(choice, map);
    for (size_t start = 0; start < picture.size();) {
      const size_t end = picture.find('\n', start);
      rows.push_back(picture.substr(start, end - start));
      start = end + 1;
    }
    out << j.dump(2) << "\n";
  } else {
    out << TileMap::Picture(choice, map);
    out << "candidates=" << choice.candidates << " accepted=" << choice.accepted.size()
        << " rejected=" << choice.rejected << " free=" << choice.FreeTiles() << "\n";
  }

  if (a.Has("--check")) {
    const TileMap::ObstacleChoice reference = TileMap::ChooseObstacles(map, TileMap::Selection::FloodFill);
    if (reference.accepted != choice.accepted) {
      size_t i = 0;
      while (i < reference.accepted.size() && i < choice.accepted.size() && reference.accepted[i] == choice.accepted[i])
        ++i;
      err << "herd tilemap: the reference selection differs at obstacle " << i << " (reference accepted "
          << reference.accepted.size() << ", fast accepted " << choice.accepted.size() << ")\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace herd
