#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/NewCount.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/RoutineRunner.h"
#include "toolkit/CommonPelmor.h"

namespace {

constexpr int kRoutines = 1000;
constexpr float kFrame = 1.0f / 60.0f;

class BenchHost : public engine::Component {};

int64_t resumes = 0;

engine::Routine WaitForever() {
  const engine::WaitForSeconds& wait = CommonPelmor::GetWait(0.2f);
  for (;;) {
    co_yield wait;
    ++resumes;
  }
}

/// 1,000 hosts (disabled, so that no OnFrame runs; their routines still do).
std::unique_ptr<engine::Application> MakeHosts(bool withRoutines) {
  auto app = std::make_unique<engine::Application>();
  for (int i = 0; i < kRoutines; ++i) {
    BenchHost& host = engine::GameObject::Create("host").AddComponent<BenchHost>();
    host.Enabled(false);
    if (withRoutines) host.StartRoutine(WaitForever());
  }
  // Staggered starts, as in play: each frame some routines are due, most are not.
  return app;
}

// Frames of 1/60 s with 1,000 routines each waiting the cached 0.2 s wait: about 83 resumes a
// frame, every routine tested every frame.
void RoutinesWaitingACachedWait(benchmark::State& state) {
  auto app = MakeHosts(true);
  app->RunFrames(24, kFrame);  // past the first resumes: steady state
  resumes = 0;
  const size_t allocationsBefore = herd::app::NewCalls();
  int64_t frames = 0;
  for (auto _ : state) {
    app->Step(kFrame);
    ++frames;
  }
  const double allocs = static_cast<double>(herd::app::NewCalls() - allocationsBefore);
  state.counters["resumes/frame"] = static_cast<double>(resumes) / static_cast<double>(frames);
  state.counters["per_resume"] = benchmark::Counter(static_cast<double>(resumes),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["per_routine_frame"] = benchmark::Counter(
      static_cast<double>(frames) * kRoutines, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/frame"] = allocs / static_cast<double>(frames);
}
BENCHMARK(RoutinesWaitingACachedWait);

// The same frames without routines: what the frame itself costs.
void FrameWithoutRoutines(benchmark::State& state) {
  auto app = MakeHosts(false);
  for (auto _ : state) app->Step(kFrame);
}
BENCHMARK(FrameWithoutRoutines);

// Starting and finishing one short routine: the frame allocation and the runner's record.
void StartAndFinishRoutine(benchmark::State& state) {
  engine::Application app;
  BenchHost& host = engine::GameObject::Create("host").AddComponent<BenchHost>();
  for (auto _ : state) {
    engine::RoutineHandle handle = host.StartRoutine([]() -> engine::Routine { co_yield nullptr; }());
    host.StopRoutine(handle);
  }
}
BENCHMARK(StartAndFinishRoutine);

}  // namespace
