#include <benchmark/benchmark.h>

#include <memory>

#include "AllocationCounter.h"
#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "puzzle/PuzzleManager.h"
#include "toolkit/EventManager.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

/// The shipped puzzle scene with a level in play: every animal landed and wandering, killers
/// hunting. A level index past the authored list (a 200-animal herd) is reached by lengthening
/// the list before the first frame builds the level.
class LevelInPlay {
 public:
  explicit LevelInPlay(int levelIndex) : levelIndex_(levelIndex) {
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
    app_->Step(kDt);
    app_->ActiveScene().Variables().Set("GameType", true);
    Pelmor::EventManager::GameType.Raise(true);
    app_->RunFor(3.2f, kDt);
  }

 private:
  int levelIndex_;
  int starts_ = 0;
  std::unique_ptr<engine::Application> app_;
};

// One simulated 1/60 s frame of a puzzle level in play: input, physics and trigger contacts,
// taps, every animal's state routines, tweens, the navigation crowd, the counter display. A
// level that ends (the killers have eaten their allowance) is loaded and started again outside
// the timed part, so every timed frame is a frame of play.
void PuzzleFrameInPlay(benchmark::State& state) {
  const int herd = static_cast<int>(state.range(0));
  LevelInPlay level(herd - 2);
  size_t allocations = 0;
  int64_t frames = 0;
  int restarts = 0;
  for (auto _ : state) {
    const size_t before = herd::bench::Allocations();
    level.App().Step(kDt);
    allocations += herd::bench::Allocations() - before;
    ++frames;
    if (level.Game().Result()) {
      state.PauseTiming();
      level.Start();
      ++restarts;
      state.ResumeTiming();
    }
  }
  state.counters["herd"] = herd;
  state.counters["killers"] = level.Game().Count()[1];
  state.counters["allocs_per_frame"] = double(allocations) / double(frames);
  state.counters["level_restarts"] = restarts;
}
BENCHMARK(PuzzleFrameInPlay)->ArgName("herd")->Arg(35)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
