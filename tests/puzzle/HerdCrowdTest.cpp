#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/nav/NavAgent.h"
#include "support/PuzzleScene.h"
#include "toolkit/EventManager.h"

namespace herd::test {
namespace {

// The shipped arena: a floor of 8 x 11 m centred on the origin, the fence just outside it.
constexpr float kHalfWidth = 4.0f, kHalfDepth = 5.5f;

/// An animal's footprint as the circle inside its drawn body: centred on the body, as wide as
/// the body is narrow. Two such circles that overlap deeply mean two bodies inside each other,
/// whichever way the animals face.
struct Footprint {
  glm::vec2 centre;
  float radius;
};

Footprint FootprintOf(const AnimalBody& animal) {
  const engine::Transform& model = *animal.Model();
  const engine::Transform* body = model.Find("Body");
  const engine::MeshRenderer* mesh = body ? body->gameObject().GetComponent<engine::MeshRenderer>() : nullptr;
  if (!mesh) {
    ADD_FAILURE() << animal.Name() << " has no drawn Body";
    return {{0, 0}, 0};
  }
  const glm::mat4 toWorld = mesh->MeshToWorld();
  const glm::vec3 centre(toWorld[3]);
  // The unit mesh's box spans -0.5 .. 0.5 along each of its axes (a capsule 2 along y).
  const float half[3] = {0.5f, mesh->shape == engine::MeshShape::Capsule ? 1.0f : 0.5f, 0.5f};
  float narrow = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    const glm::vec3 along = glm::vec3(toWorld[axis]) * half[axis];
    // The axes lying flat span the footprint; the one standing up does not.
    if (std::abs(along.y) > std::hypot(along.x, along.z)) continue;
    narrow = std::min(narrow, std::hypot(along.x, along.z));
  }
  return {{centre.x, centre.z}, narrow};
}

bool OnTheGround(const AnimalBody& animal) {
  const AnimalType s = animal.CurrentState();
  return !animal.flying && s != AnimalType::Alive && s != AnimalType::Dead && animal.gameObject().ActiveInHierarchy();
}

struct LevelFigures {
  int animals = 0;
  float meanDepth = 0;        // [m] mean over frames and animals of the deepest overlap an animal has
  float longestDeep = 0;      // [s] longest time one pair stayed deeply overlapped
  float farthestOut = -1e9f;  // [m] how far a body centre came past the floor's edge (negative: inside)
  int meals = 0;
  float deepShare = 0;        // share of the animals' time spent deep inside another
  int jumps = 0;              // frames in which an animal moved more than three times its top speed allows
};

class HerdCrowdTest : public PuzzleSceneTest {
 protected:
  LevelFigures Watch(int levelIndex, float seconds) {
    LoadLevel(levelIndex, 7000u + static_cast<uint32_t>(levelIndex));
    LevelFigures figures;
    figures.animals = static_cast<int>(Herd().size());
    int meals = 0;
    Pelmor::EventManager::EnemyDeath.AddListener(*app->ActiveScene().Find("Game Manager"),
                                                  [&](const engine::Ref<engine::Transform>& t) {
                                                    if (t && !t->gameObject().GetComponent<AnimalBody>()->killer) ++meals;
                                                  });
    const std::vector<AnimalBody*> herd = Herd();
    StartPlayAndLand();
    std::map<std::pair<int, int>, float> deepSince;
    std::vector<glm::vec3> last(herd.size());
    std::vector<bool> wasOnTheGround(herd.size(), false);
    double depthSum = 0;
    long samples = 0, deepSamples = 0;
    const int frames = static_cast<int>(seconds / kDt);
    for (int frame = 0; frame < frames; ++frame) {
      Step();
      std::vector<Footprint> prints(herd.size());
      std::vector<bool> counted(herd.size());
      for (size_t i = 0; i < herd.size(); ++i) {
        counted[i] = OnTheGround(*herd[i]);
        const bool before = wasOnTheGround[i];
        wasOnTheGround[i] = counted[i];
        if (!counted[i]) continue;
        prints[i] = FootprintOf(*herd[i]);
        const glm::vec3 p = herd[i]->transform().Position();
        // Shoved, not walked: the fastest animal covers 3.2 m/s.
        if (before && std::hypot(p.x - last[i].x, p.z - last[i].z) > 3 * 3.2f * kDt) ++figures.jumps;
        last[i] = p;
        figures.farthestOut = std::max({figures.farthestOut, std::abs(p.x) - kHalfWidth, std::abs(p.z) - kHalfDepth});
      }
      std::vector<float> deepest(herd.size(), 0.0f);
      for (size_t i = 0; i < herd.size(); ++i) {
        if (!counted[i]) continue;
        for (size_t j = i + 1; j < herd.size(); ++j) {
          if (!counted[j]) continue;
          // A hunter is meant to reach the victim it chose.
          if (herd[i]->target.Get() == herd[j] || herd[j]->target.Get() == herd[i]) continue;
          const float depth = prints[i].radius + prints[j].radius - glm::distance(prints[i].centre, prints[j].centre);
          deepest[i] = std::max(deepest[i], depth);
          deepest[j] = std::max(deepest[j], depth);
          const auto key = std::make_pair(static_cast<int>(i), static_cast<int>(j));
          // Deep: more than half of the narrower body's half-width inside the other.
          if (depth > 0.5f * std::min(prints[i].radius, prints[j].radius)) {
            float& since = deepSince[key];
            since += kDt;
            figures.longestDeep = std::max(figures.longestDeep, since);
          } else {
            deepSince.erase(key);
          }
        }
      }
      for (size_t i = 0; i < herd.size(); ++i)
        if (counted[i]) {
          depthSum += std::max(deepest[i], 0.0f);
          if (deepest[i] > 0.5f * prints[i].radius) ++deepSamples;
          ++samples;
        }
    }
    figures.meanDepth = samples ? static_cast<float>(depthSum / samples) : 0.0f;
    figures.meals = meals;
    figures.deepShare = samples ? static_cast<float>(deepSamples) / samples : 0.0f;
    return figures;
  }
};

// Every level's herd, as the shipped curve sizes it, walks, idles, hunts and eats for 12 s after landing.
// Bodies may brush and a hunter reaches its victim, but no two animals stand inside each other
// for long, nobody is shoved across the floor, every animal stays on the floor inside the fence,
// and killers still get their meals.
TEST_F(HerdCrowdTest, EveryLevelsHerdKeepsApartInsideTheFence) {
  constexpr int kLevels = 50;
  double depthSum = 0;
  float longest = 0;
  int levelsWithMeals = 0, jumps = 0;
  for (int level = 0; level < kLevels; ++level) {
    SCOPED_TRACE("level index " + std::to_string(level));
    const LevelFigures f = Watch(level, 12.0f);
    EXPECT_EQ(f.animals, ShippedDifficulty(level).herd);
    // Centres keep at least the surface's edge clearance from the fence.
    EXPECT_LT(f.farthestOut, -0.25f);
    // Without room for the bodies, 7 % to 20 % of the animals' time was spent deep inside
    // another from a herd of 25 on.
    EXPECT_LT(f.deepShare, 0.06f);
    depthSum += f.meanDepth;
    longest = std::max(longest, f.longestDeep);
    if (f.meals > 0) ++levelsWithMeals;
    jumps += f.jumps;
  }
  // Without room for the bodies: a mean depth of 0.04 m, and pairs stuck together for 6 s.
  EXPECT_LT(depthSum / kLevels, 0.01);
  EXPECT_LT(longest, 4.0f);
  // Neighbours are eased apart, not shoved: a room that widened at once jolted animals over 200
  // times in these levels.
  EXPECT_LT(jumps, 40);
  // Hunters still reach their victims through the crowd.
  EXPECT_GE(levelsWithMeals, kLevels - 5);
}

}  // namespace
}  // namespace herd::test
