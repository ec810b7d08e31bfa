#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "app/NewCount.h"
#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A level reload as a runner's crash or the puzzle's next level makes it (the scene of the
// build list loaded again at the end of a frame): the old scene torn down, the new one built
// from the content the application keeps and woken; then its first frame, in which the level
// controller builds the level. The time is the load; `first_frame_us` the frame after it, the
// allocations of each, and `json_parses` the content JSON texts parsed per reload (none: the
// scene, its templates and assets are kept from the first load).
void SceneReload(benchmark::State& state, const char* sceneName) {
  using Clock = std::chrono::steady_clock;
  engine::Log::ConsoleEnabled(false);
  engine::Random::Seed(20240);
  std::optional<engine::Application> app;
  app.emplace();
  engine::Prefs::DeleteAll();
  const std::optional<int> index = app->BuildIndexOf(sceneName);
  if (!index) {
    state.SkipWithError("no such scene in the build list");
    engine::Log::ConsoleEnabled(true);
    return;
  }
  app->LoadSceneNow(*index);
  app->RunFrames(3, kDt);
  double firstFrames = 0;
  size_t loadAllocations = 0, frameAllocations = 0;
  const size_t parsesBefore = engine::Content::JsonParses();
  for (auto _ : state) {
    const size_t before = herd::app::NewCalls();
    const Clock::time_point start = Clock::now();
    app->LoadSceneNow(*index);
    const Clock::time_point loaded = Clock::now();
    const size_t afterLoad = herd::app::NewCalls();
    app->Step(kDt);
    const Clock::time_point stepped = Clock::now();
    loadAllocations += afterLoad - before;
    frameAllocations += herd::app::NewCalls() - afterLoad;
    state.SetIterationTime(std::chrono::duration<double>(loaded - start).count());
    firstFrames += std::chrono::duration<double>(stepped - loaded).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_frame_us"] = 1e6 * firstFrames / n;
  state.counters["load_allocs"] = static_cast<double>(loadAllocations) / n;
  state.counters["first_frame_allocs"] = static_cast<double>(frameAllocations) / n;
  state.counters["json_parses"] = static_cast<double>(engine::Content::JsonParses() - parsesBefore) / n;
  app.reset();
  engine::Log::ConsoleEnabled(true);
}

void RunnerReload(benchmark::State& state) { SceneReload(state, "runner"); }
void PuzzleReload(benchmark::State& state) { SceneReload(state, "puzzle"); }
BENCHMARK(RunnerReload)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PuzzleReload)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
