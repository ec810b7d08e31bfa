#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "app/NewCount.h"
#include "BareHerd.h"
#include "engine/Application.h"
#include "engine/Content.h"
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

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kShippedHerd = 35;

/// The shipped puzzle scene with a level in play: every animal landed and wandering, killers
/// hunting. A level index past the authored list (a bigger herd) is reached by lengthening the
/// list before the first frame builds the level. With `scaled`, the arena's floor and walls
/// grow with the herd and the herd is spread over it, so the crowding stays that of 35 animals.
class LevelInPlay {
 public:
  LevelInPlay(int levelIndex, bool scaled) : levelIndex_(levelIndex), scaled_(scaled) {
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
    LevelControllerPuzzle& levels = *LevelControllerPuzzle::instance;
    if (static_cast<int>(levels.levelList.size()) <= levelIndex_) levels.levelList.resize(static_cast<size_t>(levelIndex_) + 1);
    levels.levelIndex = levelIndex_;
    const float spread = scaled_ ? std::sqrt(std::max(1.0f, float(levelIndex_ + 2) / float(kShippedHerd))) : 1.0f;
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

  int levelIndex_;
  bool scaled_;
  int starts_ = 0;
  std::unique_ptr<engine::Application> app_;
};

// One simulated 1/60 s frame of a puzzle level in play: input, physics and trigger contacts,
// taps, every animal's state routines, tweens, the navigation crowd, the counter display; beside
// it, in the same loop, the same navigation and trigger work done directly on Detour and Bullet
// (herd::bench::BareHerd). The time is the game's frame; `bare_us` is the baseline's and
// `ratio` the one over the other. A level that ends (the killers have eaten their allowance) is
// loaded and started again outside the timed part, so every timed frame is a frame of play.
void PuzzleFrameInPlay(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int herd = static_cast<int>(state.range(0));
  const bool scaled = state.range(1) != 0;
  LevelInPlay level(herd - 2, scaled);
  auto bare = std::make_unique<herd::bench::BareHerd>(level.App());
  size_t allocations = 0;
  int64_t frames = 0;
  int restarts = 0;
  double game = 0, baseline = 0;
  for (auto _ : state) {
    const size_t before = herd::app::NewCalls();
    herd::app::RecordNewSites(true);
    const Clock::time_point start = Clock::now();
    level.App().Step(kDt);
    const Clock::time_point gameDone = Clock::now();
    herd::app::RecordNewSites(false);
    allocations += herd::app::NewCalls() - before;
    bare->Mirror();
    const Clock::time_point bareStart = Clock::now();
    bare->Step(kDt);
    const Clock::time_point bareDone = Clock::now();
    const double seconds = std::chrono::duration<double>(gameDone - start).count();
    state.SetIterationTime(seconds);
    game += seconds;
    baseline += std::chrono::duration<double>(bareDone - bareStart).count();
    ++frames;
    if (level.Game().Result()) {
      level.Start();
      bare = std::make_unique<herd::bench::BareHerd>(level.App());
      ++restarts;
    }
  }
  state.counters["herd"] = herd;
  state.counters["walkers"] = bare->Agents();
  state.counters["bare_us"] = 1e6 * baseline / double(frames);
  state.counters["ratio"] = game / std::max(baseline, 1e-12);
  state.counters["us_per_animal"] = 1e6 * game / double(frames) / herd;
  state.counters["allocs_per_frame"] = double(allocations) / double(frames);
  state.counters["level_restarts"] = restarts;
}
BENCHMARK(PuzzleFrameInPlay)
    ->ArgNames({"herd", "scaled"})
    ->Args({35, 0})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
