#include <benchmark/benchmark.h>

#include <memory>

#include "app/NewCount.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "toolkit/CommonPelmor.h"

namespace {

constexpr int kTweens = 1000;
constexpr float kFrame = 1.0f / 60.0f;

// Steps the application once a benchmark iteration, after one warm-up frame, and reports the
// time per tween and the allocations per frame.
void StepFrames(benchmark::State& state, engine::Application& app) {
  app.Step(kFrame);
  const size_t before = herd::app::NewCalls();
  int64_t frames = 0;
  for (auto _ : state) {
    app.Step(kFrame);
    ++frames;
  }
  state.counters["per_tween"] = benchmark::Counter(static_cast<double>(frames) * kTweens,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/frame"] =
      static_cast<double>(herd::app::NewCalls() - before) / static_cast<double>(frames);
}

// 1,000 running move tweens, each on its own transform, advanced once a frame.
void MoveTweensPerFrame(benchmark::State& state) {
  engine::Application app;
  for (int i = 0; i < kTweens; ++i) {
    engine::Transform& t = engine::GameObject::Create("mover").transform();
    engine::Tweens::Move(t, {1, 2, 3}, 1e6f).Ease(engine::Ease::InOutSine);
  }
  StepFrames(state, app);
}
BENCHMARK(MoveTweensPerFrame);

// 1,000 running float tweens through a getter and a setter, with an update callback.
void FloatTweensPerFrame(benchmark::State& state) {
  engine::Application app;
  static float cells[kTweens];
  for (float& cell : cells) {
    engine::Tweens::To([&cell] { return cell; }, [&cell](float v) { cell = v; }, 1, 1e6f).OnUpdate([] {});
  }
  StepFrames(state, app);
}
BENCHMARK(FloatTweensPerFrame);

// The frame with no tweens, for reference.
void FrameWithoutTweens(benchmark::State& state) {
  engine::Application app;
  for (int i = 0; i < kTweens; ++i) engine::GameObject::Create("idle");
  for (auto _ : state) app.Step(kFrame);
}
BENCHMARK(FrameWithoutTweens);

// One delayed call made and completed per iteration (a zero-duration timer, one frame).
void InvokeAndComplete(benchmark::State& state) {
  engine::Application app;
  int calls = 0;
  for (auto _ : state) {
    CommonPelmor::Invoke(0, [&calls] { ++calls; });
    app.Step(kFrame);
  }
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(InvokeAndComplete);

}  // namespace
