#pragma once
#include <cmath>
#include <memory>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "animals/AnimalBody.h"
#include "puzzle/AutoAirWall.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "puzzle/PuzzleLevel.h"
#include "puzzle/PuzzleManager.h"
#include "toolkit/EventManager.h"

namespace herd::bench {

inline constexpr float kDt = 1.0f / 60.0f;
inline constexpr int kShippedHerd = 35;

/// The shipped puzzle scene with a level in play: every animal landed and wandering, killers
/// hunting. The herd is set through the scene's level shapes, one shape for every level, before
/// the first frame builds the level: the shipped curve neither reaches a big herd nor keeps its
/// herds from one content change to the next. The shape is the one the index rule gives the
/// herd. With `scaled`, the arena's floor and walls grow with the herd and the herd is spread
/// over it, so the crowding stays that of 35 animals.
class LevelInPlay {
 public:
  LevelInPlay(int herd, bool scaled) : herd_(herd), scaled_(scaled) {
    engine::Log::ConsoleEnabled(false);
    Start();
  }
  ~LevelInPlay() {
    app_.reset();
    engine::Log::ConsoleEnabled(true);
  }

  engine::Application& App() { return *app_; }
  PuzzleManager& Game() { return PuzzleManager::Instance(); }

  /// A fresh load of the level, played up to the point where every animal walks.
  void Start() {
    app_.reset();
    engine::Random::Seed(static_cast<uint32_t>(20240 + starts_++));
    engine::Prefs::DeleteAll();
    app_ = std::make_unique<engine::Application>();
    app_->LoadSceneNow(0);
    LevelControllerPuzzle::instance->levelIndex = 0;
    const PuzzleManager::Difficulty d = PuzzleManager::DifficultyOf(herd_ - 2);
    Game().curve = {LevelShape{d.herd, d.killers, d.allowance, d.misses}};
    const float spread = scaled_ ? std::sqrt(std::max(1.0f, float(herd_) / float(kShippedHerd))) : 1.0f;
    if (spread > 1) ScaleArena(spread);
    app_->Step(kDt);
    if (spread > 1)
      for (auto& body : Game().ALiveAnimals()) {
        engine::Transform& t = body->transform();
        const glm::vec3 p = t.LocalPosition();
        t.LocalPosition({p.x * spread, p.y, p.z * spread});
      }
    app_->ActiveScene().Variables().Set("GameType", true);
    Pelmor::EventManager::GameType.Raise(true);
    app_->RunFor(3.2f, kDt);
  }

 private:
  void ScaleArena(float spread) {
    PuzzleLevel& level = *app_->FindFirst<PuzzleLevel>();
    engine::Transform& floor = *level.floor;
    const glm::vec3 s = floor.LocalScale();
    floor.LocalScale({s.x * spread, s.y, s.z * spread});
    for (size_t i = level.transform().ChildCount(); i-- > 0;)
      if (engine::GameObject& child = level.transform().GetChild(i).gameObject(); child.Name() == "AirWall")
        engine::DestroyNow(child);
    RaiseAirWalls(level.autoAirWall, floor, level.transform(), true);
  }

  int herd_;
  bool scaled_;
  int starts_ = 0;
  std::unique_ptr<engine::Application> app_;
};

}  // namespace herd::bench
