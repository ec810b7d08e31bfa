/*
 * Lays out a tile map as scene objects and hands out its tiles in a shuffled order. GenerateMap
 * checks its input, then stores the map before placing anything, because CoordToPosition and
 * ReRandomTileItem read currentMap. Tiles, obstacles and masks share one container, replaced on
 * each successful run. The shuffled queue outlives the generation, and GetRandomTileItem keeps
 * rotating it for later callers.
 */
#include "runner/MapGenerator.h"

#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "runner/GeneratedContainer.h"

void MapGenerator::Describe(engine::FieldList<MapGenerator>& f) {
  f.Field("tilePrefab", &MapGenerator::tilePrefab);
  f.Field("obstaclePrefab", &MapGenerator::obstaclePrefab);
  f.Field("navmeshFloor", &MapGenerator::navmeshFloor);
  f.Field("navmeshMaskPrefab", &MapGenerator::navmeshMaskPrefab);
  f.Field("maxMapSize", &MapGenerator::maxMapSize, engine::Limit::Between(0, TileMap::kMaxSide));
  f.Field("oulinePercent", &MapGenerator::oulinePercent, engine::Limit::Between(0, 1));
  f.Field("tileSize", &MapGenerator::tileSize, engine::Limit::AboveTo(0, 1e4));
}
HERD_REGISTER_COMPONENT(MapGenerator);

void MapGeneratorStart::Describe(engine::FieldList<MapGeneratorStart>& f) {
  f.Field("generator", &MapGeneratorStart::generator);
  f.Field("map", &MapGeneratorStart::map);
}
HERD_REGISTER_COMPONENT(MapGeneratorStart);

namespace {

// The position is set once the copy has its parent, so it is a world position whatever the
// holder's pose; the scale stays local to the holder. Callers test the prefab first.
engine::GameObject& Place(const engine::TemplateRef& prefab, engine::Transform& holder, const glm::vec3& position,
                          const glm::vec3& euler, const glm::vec3& localScale) {
  engine::GameObject& made = prefab.Instantiate(&holder);
  made.transform().Position(position);
  made.transform().EulerAngles(euler);
  made.transform().LocalScale(localScale);
  return made;
}

}  // namespace

MapGenerator& MapGenerator::GenerateMap(const Map& _m) {
  // The checks that can refuse a map come before the first write to a member, so a refusal leaves
  // the previous map and its objects in place.
  if (engine::Result<void> size = TileMap::CheckSize(_m); !size) {
    engine::Log::Error(gameObject().Name() + ": " + size.Error() + "; no map built");
    return *this;
  }
  if (!tilePrefab) {
    engine::Log::Error(gameObject().Name() + ": MapGenerator has no tilePrefab; no map built");
    return *this;
  }
  if (auto warning = TileMap::PercentWarning(_m)) engine::Log::Warning(gameObject().Name() + ": " + *warning);

  currentMap = _m;
  allTileItems = TileMap::AllTiles(_m);

  engine::Transform& holder = ReplaceGeneratedContainer(transform(), "Generated Map");

  // With oulinePercent 0.1 and tileSize 2 a unit tile is scaled to 1.8 while cells stay 2 apart,
  // which leaves a gap of 0.2.
  const float tileScale = (1 - oulinePercent) * tileSize;
  const glm::vec3 flat(90, 0, 0);
  for (const TileItem& tile : allTileItems)
    Place(tilePrefab, holder, CoordToPosition(tile.x, tile.y), flat, glm::vec3(tileScale));

  ReRandomTileItem();

  // Cleared first so that LastChoice does not report the previous map's obstacles when
  // obstaclePrefab is unset.
  lastChoice = {};
  if (obstaclePrefab) {
    lastChoice = TileMap::ChooseObstacles(_m);
    for (const TileItem& c : lastChoice.accepted)
      Place(obstaclePrefab, holder, CoordToPosition(c.x, c.y) + glm::vec3(0, 0.5f, 0), glm::vec3(0),
            glm::vec3(tileScale));
    // The queue has turned once per candidate drawn.
    if (!shuffledTileItems.empty()) {
      // Whole rounds leave the queue as it was, so the remainder is enough: 13 candidates on 10
      // tiles need 3 turns. The empty check keeps the modulo from dividing by zero.
      const size_t turns = static_cast<size_t>(lastChoice.candidates) % shuffledTileItems.size();
      for (size_t i = 0; i < turns; ++i) GetRandomTileItem();
    }
  }

  const float t = tileSize;
  const float X = static_cast<float>(_m.mapSize.x), Y = static_cast<float>(_m.mapSize.y);
  if (navmeshFloor) navmeshFloor->LocalScale(glm::vec3(X * t, Y * t, 2));

  if (navmeshMaskPrefab) {
    const float W = maxMapSize.x, H = maxMapSize.y;
    // The top and bottom masks take their x extent from the largest map's row count H, as the
    // authored scenes are laid out with: where H >= W they reach over the corners.
    const glm::vec3 side((W - X) * 0.5f * t, t, Y * t);
    const glm::vec3 cap(H * t, t, (H - Y) * 0.5f * t);
    // With W = 10, X = 6 and t = 1 a side mask is 2 wide and centred at x = -4 or 4, so it spans 3
    // to 5 on its side, from the map's edge to the largest map's.
    Place(navmeshMaskPrefab, holder, {-(W + X) * 0.25f * t, 0, 0}, glm::vec3(0), side);
    Place(navmeshMaskPrefab, holder, {(W + X) * 0.25f * t, 0, 0}, glm::vec3(0), side);
    Place(navmeshMaskPrefab, holder, {0, 0, (H + Y) * 0.25f * t}, glm::vec3(0), cap);
    Place(navmeshMaskPrefab, holder, {0, 0, -(H + Y) * 0.25f * t}, glm::vec3(0), cap);
  }
  return *this;
}

glm::vec3 MapGenerator::CoordToPosition(int x, int y) const {
  // The halving is done in whole numbers, before the cast. With tileSize 1, 4 columns give -2 and
  // centres from -1.5 to 1.5; 5 columns also give -2, and centres from -1.5 to 2.5.
  const float left = static_cast<float>(-currentMap.mapSize.x / 2);
  const float bottom = static_cast<float>(-currentMap.mapSize.y / 2);
  return glm::vec3((left + 0.5f + static_cast<float>(x)) * tileSize, 0, (bottom + 0.5f + static_cast<float>(y)) * tileSize);
}

glm::vec3 MapGenerator::CoordToTop() const {
  const float bottom = static_cast<float>(-currentMap.mapSize.y / 2);
  return glm::vec3(0, 0, (bottom + 0.5f + static_cast<float>(currentMap.mapSize.y)) * tileSize);
}

void MapGenerator::ReRandomTileItem() {
  const std::vector<TileItem> shuffled = TileMap::ShuffledTiles(currentMap);
  shuffledTileItems.assign(shuffled.begin(), shuffled.end());
}

MapGenerator::TileItem MapGenerator::GetRandomTileItem() {
  if (shuffledTileItems.empty()) throw std::out_of_range("GetRandomTileItem of a map without tiles");
  // Copied, because pop_front destroys the element a reference would point to.
  const TileItem front = shuffledTileItems.front();
  shuffledTileItems.pop_front();
  shuffledTileItems.push_back(front);
  return front;
}

void MapGeneratorStart::OnFirstFrame() {
  if (generator) generator->GenerateMap(map);
}
