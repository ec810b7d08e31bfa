#pragma once
#include <deque>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Ref.h"
#include "runner/TileMap.h"

/// Builds a rectangular tile map around the world origin under its child "Generated Map": a tile
/// per cell, obstacles on a seeded share of the tiles that never cut the free tiles in two (the
/// centre always stays free), the walkable floor scaled to the map and four masks over the margin
/// up to the largest map the scene is laid out for. Equal maps always give equal layouts.
///
/// Obstacles and masks carve the walkable surface when their templates carry carving navigation
/// obstacles; the floor, scaled here, is noticed by the next navigation query or step, which
/// rebuilds the surface once.
class MapGenerator : public engine::Component {
 public:
  static void Describe(engine::FieldList<MapGenerator>& f);
  using TileItem = TileMap::TileItem;
  using Map = TileMap::Map;

  /// One floor tile; required.
  engine::TemplateRef tilePrefab;
  /// One obstacle block; without it no obstacles are placed.
  engine::TemplateRef obstaclePrefab;
  /// The object the walkable surface is made from; scaled to (columns × tileSize, rows ×
  /// tileSize, 2), so it is authored as a unit quad turned to lie flat.
  engine::Ref<engine::Transform> navmeshFloor;
  /// A block masking the margin outside the map; optional.
  engine::TemplateRef navmeshMaskPrefab;
  /// The largest map (columns, rows) the scene is laid out for.
  glm::vec2 maxMapSize{0};
  /// Share of a tile left as a gap between neighbours. [Limit: 0 .. 1]
  float oulinePercent = 0;
  /// [Units: m] Edge of one tile cell.
  float tileSize = 1;

  /// Replaces the current map, its tile list, the shuffled order and the whole "Generated Map"
  /// child. A negative size, a tile count beyond int or a missing tile template is one error
  /// line and nothing changes; a percent outside [0, 1] is warned about and used.
  MapGenerator& GenerateMap(const Map& _m);

  const Map& CurrentMap() const { return currentMap; }
  const std::vector<TileItem>& AllTileItems() const { return allTileItems; }
  /// What the last generation decided (counts of candidates, accepted and rejected tiles).
  const TileMap::ObstacleChoice& LastChoice() const { return lastChoice; }

  /// World centre of tile (x, y); an odd size shifts the map half a tile towards +x / +z.
  glm::vec3 CoordToPosition(int x, int y) const;
  /// The centre line one row beyond the last row.
  glm::vec3 CoordToTop() const;
  /// Shuffles the tile list into a new queue with the current map's seed.
  void ReRandomTileItem();
  /// The front of the shuffled queue, moved to its back: the order repeats once every tile has
  /// been drawn. Throws std::out_of_range on an empty map.
  TileItem GetRandomTileItem();

 private:
  friend struct MapGeneratorFields;

  std::vector<TileItem> allTileItems;
  std::deque<TileItem> shuffledTileItems;
  Map currentMap;
  TileMap::ObstacleChoice lastChoice;
};

/// Generates `map` with the generator it sits beside once the scene has been created, so a
/// scene can show a map without any code of its own.
class MapGeneratorStart : public engine::Component {
 public:
  static void Describe(engine::FieldList<MapGeneratorStart>& f);
  engine::Ref<MapGenerator> generator;
  MapGenerator::Map map;

 protected:
  void OnFirstFrame() override;
};
