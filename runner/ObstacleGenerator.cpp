/*
 * Fills one container with copies of a level's obstacles and works out where an obstacle should
 * stand. Generate stores the level and the runway width before placing anything, and PointsToPoint
 * reads both for its random points, so Generate has to run first. The presence of a pool and the
 * editor flag decide together how old copies are removed and new ones made.
 */
#include "runner/ObstacleGenerator.h"

#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "toolkit/DictPool.h"
#include "toolkit/SeededRandom.h"

HERD_REGISTER_COMPONENT(ObstacleGenerator);

using engine::GameObject;

ObstacleGenerator& ObstacleGenerator::Generate(const LevelItem& level, RunwayGenerator& runway, bool editor) {
  currentRunway = runway;
  currentLevel = level;
  runWayWide = runway.runWayWide;
  placed.clear();
  Pelmor::DictPool* pool = Pelmor::DictPool::instance.Get();
  engine::Transform* old = transform().Find(TileName);
  // Pooled copies have to leave the container before it is destroyed, or they would be destroyed
  // with it; without a pool the whole subtree can go at once.
  if (old && (editor || !pool)) {
    engine::DestroyNow(old->gameObject());
  } else if (old) {
    // Indexed from the back: each hand-back moves the copy out of the container.
    for (size_t i = old->ChildCount(); i-- > 0;) pool->Destroy(old->GetChild(i).gameObject(), true, false);
    engine::Destroy(old->gameObject());
  }
  GameObject& container = GameObject::Create(TileName, &transform());
  if (!editor && !pool)
    engine::Log::Warning("ObstacleGenerator on '" + gameObject().Name() +
                         "': no object pool in the scene; obstacles are instantiated directly");
  for (size_t i = 0; i < level.obstacleSetting.size(); ++i) {
    const ObstacleItem& item = level.obstacleSetting[i];
    if (!item.obj) {
      engine::Log::Warning("ObstacleGenerator: level '" + level.levelname + "' obstacle " + std::to_string(i) +
                           " has no template; skipped");
      continue;
    }
    GameObject& copy = editor || !pool ? item.obj.Instantiate(&container.transform(), engine::Placement::World)
                                       : pool->Create(item.obj, container.transform(), false, false);
    copy.SetActive(true);
    // The item's index is kept because skipped items shift the list: if item 1 of 3 has no
    // template, placed holds items 0 and 2.
    placed.push_back({copy, i});
  }
  return *this;
}

glm::vec3 ObstacleGenerator::PointsToPoint(const Points& point, ObstaclePosition obP, int index) const {
  auto first = [](const std::vector<engine::Ref<GameObject>>& lane, const char* name) {
    for (const auto& marker : lane)
      if (marker) return marker->transform().Position();
    throw std::invalid_argument(std::string("PointsToPoint: the segment has no ") + name + " marker");
  };
  switch (obP) {
    case ObstaclePosition::Left: return first(point.left, "left");
    case ObstaclePosition::Right: return first(point.right, "right");
    case ObstaclePosition::Random: {
      // Wraps round like the authored tools' int addition instead of overflowing.
      const int seed = static_cast<int>(static_cast<uint32_t>(index) + static_cast<uint32_t>(currentLevel.map.seed));
      return PointToRandom(first(point.center, "center"), seed);
    }
    case ObstaclePosition::Center: break;
  }
  return first(point.center, "center");
}

glm::vec3 ObstacleGenerator::PointToRandom(const glm::vec3& pos, int seed) const {
  Pelmor::SeededRandom random(seed);
  const float w = runWayWide;
  // Two separate statements fix the order of the draws, first x and then z; swapping them would
  // move every random obstacle.
  const float r1 = static_cast<float>(random.NextDouble());
  const float r2 = static_cast<float>(random.NextDouble());
  // At width 7 a draw of 0.25 shifts an axis by 1.75 - 3.5 = -1.75, and a draw of 0.5 leaves it on
  // the marker.
  return {pos.x + (w * r1 - w * 0.5f), pos.y, pos.z + (w * r2 - w * 0.5f)};
}
