#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/NewCount.h"
#include "BareHerd.h"
#include "LevelInPlay.h"
#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/Physics.h"
#include "animals/AnimalBody.h"
#include "puzzle/AutoAirWall.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "puzzle/PuzzleLevel.h"
#include "puzzle/PuzzleManager.h"
#include "toolkit/EventManager.h"

namespace {

using herd::bench::kDt;
using herd::bench::LevelInPlay;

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
  LevelInPlay level(herd, scaled);
  auto bare = std::make_unique<herd::bench::BareHerd>(level.App());
  size_t allocations = 0;
  int64_t frames = 0;
  int64_t walkers = 0, bareWalkers = 0, objects = 0, bareObjects = 0;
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
    // Both sides must carry the same crowd and world, or the ratio compares different work.
    const int gameWalkers = engine::NavSurface::Current().CrowdSize(), bareAgents = bare->Agents();
    const int gameObjects = int(engine::Physics::Current().WorldObjectCount()), bareWorld = bare->Objects();
    if (gameWalkers != bareAgents || gameObjects != bareWorld) {
      state.SkipWithError(("frame " + std::to_string(frames) + ": the game has " + std::to_string(gameWalkers) +
                           " walkers and " + std::to_string(gameObjects) + " Bullet objects, the baseline " +
                           std::to_string(bareAgents) + " and " + std::to_string(bareWorld))
                              .c_str());
      break;
    }
    walkers += gameWalkers;
    bareWalkers += bareAgents;
    objects += gameObjects;
    bareObjects += bareWorld;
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
  if (frames == 0) return;
  // Means per frame; equal frame by frame, or the run has failed above.
  state.counters["walkers"] = double(walkers) / double(frames);
  state.counters["bare_walkers"] = double(bareWalkers) / double(frames);
  state.counters["objects"] = double(objects) / double(frames);
  state.counters["bare_objects"] = double(bareObjects) / double(frames);
  state.counters["bare_us"] = 1e6 * baseline / double(frames);
  state.counters["ratio"] = game / std::max(baseline, 1e-12);
  state.counters["us_per_animal"] = 1e6 * game / double(frames) / herd;
  state.counters["allocs_per_frame"] = double(allocations) / double(frames);
  state.counters["level_restarts"] = restarts;
}
// Each case times a fixed run of frames: levels are seeded, so every run times the same frames
// of play (the same restarts too) and runs differ only by the machine. On a shared machine one
// run's ratio moves by a tenth or more, so each case runs kRepetitions times and reports the
// median with the spread (`_min`, `_max`, `_stddev` of every counter, `ratio` among them).
constexpr int kRepetitions = 7;
double Smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
const int kPuzzleFrameCases = [] {
  struct Case {
    int herd, scaled, frames;
  };
  for (const Case c : {Case{35, 0, 4000}, Case{200, 0, 800}, Case{200, 1, 800}, Case{1000, 0, 120}, Case{1000, 1, 200}})
    benchmark::RegisterBenchmark("PuzzleFrameInPlay", PuzzleFrameInPlay)
        ->ArgNames({"herd", "scaled"})
        ->Args({c.herd, c.scaled})
        ->Iterations(c.frames)
        ->Repetitions(kRepetitions)
        ->ComputeStatistics("min", Smallest)
        ->ComputeStatistics("max", Largest)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  return 0;
}();

}  // namespace
