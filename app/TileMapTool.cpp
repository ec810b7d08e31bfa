/*
 * Chooses the obstacles of one tile map and prints them as JSON or as a picture with a line of
 * counts. The options fill a map description, whose size is checked before the choice is made.
 * That one choice feeds the chosen output and, on request, a comparison with a second selection.
 * Warnings and errors go to `err`, so JSON on `out` stays parseable.
 */
#include "app/TileMapTool.h"

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "runner/TileMap.h"

namespace herd {

int RunTileMapTool(const Options& options, std::ostream& out, std::ostream& err) {
  const TileMapOptions& o = options.tilemap;
  TileMap::Map map;
  // The size must be present by now, since it is dereferenced without a test.
  map.mapSize = TileMap::TileItem(o.size->first, o.size->second);
  map.obstaclePercent = o.percent;
  map.seed = o.seed;
  if (engine::Result<void> size = TileMap::CheckSize(map); !size) {
    err << CommandError("tilemap", size.Error()) << "\n";
    return 2;
  }
  // This only warns: the run goes on and the exit code is unaffected.
  if (map.mapSize.x % 2 != 0 || map.mapSize.y % 2 != 0)
    err << "warning: odd size " << map.mapSize.x << "x" << map.mapSize.y
        << ": the map is shifted half a tile towards +x or +z\n";

  const TileMap::ObstacleChoice choice = TileMap::ChooseObstacles(map, TileMap::Selection::ObstacleGroups);
  if (o.json) {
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
    // Counts on a newline after every row, the last included, so that `start` ends exactly at the
    // picture's size: "ab\ncd\n" moves it 0, 3, 6 and gives the rows "ab" and "cd".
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

  if (o.check) {
    // Runs on the same map, seed included, after the normal output is written. The lists must
    // match in order as well as in content.
    const TileMap::ObstacleChoice reference = TileMap::ChooseObstacles(map, TileMap::Selection::FloodFill);
    if (reference.accepted != choice.accepted) {
      // Finds the first differing index; when one list is the beginning of the other, that is the
      // shorter one's length.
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

namespace herd {

int RunTileMapTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunCommand("tilemap", args, out, err, RunTileMapTool);
}

}  // namespace herd
