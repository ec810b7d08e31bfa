#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/NewCount.h"
#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "toolkit/DictPool.h"
#include "toolkit/IEasyPool.h"

namespace {

/// A pooled component that resets one value, as pooled objects do.
class BenchPooled : public engine::Component, public Pelmor::IEasyPool {
 public:
  int uses = 0;
  void OnOjbectUsing() override { ++uses; }
  void OnOjbectRecycle() override { uses = 0; }
};
HERD_REGISTER_COMPONENT(BenchPooled);

/// An application on a content folder of its own holding one template, and a pool.
struct PoolScene {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("herd-bench-pool-" + std::to_string(getpid()));
  std::unique_ptr<engine::Application> app;
  Pelmor::DictPool* pool = nullptr;
  engine::TemplateRef cow;

  PoolScene() {
    std::filesystem::create_directories(dir / "templates");
    std::ofstream(dir / "templates/cow.json")
        << R"({"name": "Cow", "components": [{"type": "BenchPooled"}], "children": [{"name": "Body"}]})";
    engine::AppConfig config;
    config.contentDir = dir;
    app = std::make_unique<engine::Application>(config);
    pool = &engine::GameObject::Create("Pool").AddComponent<Pelmor::DictPool>();
    cow = engine::TemplateRef{"templates/cow.json", engine::Content::Template("templates/cow.json")};
  }
  ~PoolScene() {
    app.reset();
    std::filesystem::remove_all(dir);
  }
};

// 10,000 hand-outs and hand-backs of one tag per iteration, after one warm-up pair (the only
// instantiation). Reports the time per pair and the heap allocations per pair of the timed part.
void PoolHandOutAndBack(benchmark::State& state) {
  const bool tracked = state.range(0) != 0;
  const bool move = state.range(1) != 0;
  constexpr int kPairs = 10000;
  PoolScene scene;
  engine::Transform& pen = engine::GameObject::Create("Pen").transform();
  for (int warm = 0; warm < 2; ++warm) {
    engine::GameObject& copy = scene.pool->Create(scene.cow, pen, tracked, true);
    scene.pool->Destroy(copy, move, tracked);
  }
  size_t allocations = 0;
  int64_t pairs = 0;
  for (auto _ : state) {
    const size_t before = herd::app::NewCalls();
    for (int i = 0; i < kPairs; ++i) {
      engine::GameObject& copy = scene.pool->Create(scene.cow, pen, tracked, true);
      scene.pool->Destroy(copy, move, tracked);
    }
    allocations += herd::app::NewCalls() - before;
    pairs += kPairs;
  }
  state.counters["time_per_pair"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_pair"] = double(allocations) / double(pairs);
}
BENCHMARK(PoolHandOutAndBack)->ArgNames({"inUsing", "move"})->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// The same with 200 copies of the tag waiting: every hand-back searches the whole queue for
// the copy it takes back.
void PoolHandOutAndBackLongQueue(benchmark::State& state) {
  constexpr int kPairs = 10000;
  PoolScene scene;
  std::vector<engine::Ref<engine::GameObject>> copies;
  for (int i = 0; i < 200; ++i) copies.emplace_back(scene.pool->Create(scene.cow, nullptr, false, true));
  scene.pool->Destroy(copies, false, false);
  size_t allocations = 0;
  int64_t pairs = 0;
  for (auto _ : state) {
    const size_t before = herd::app::NewCalls();
    for (int i = 0; i < kPairs; ++i) {
      engine::GameObject& copy = scene.pool->Create(scene.cow, nullptr, false, true);
      scene.pool->Destroy(copy, false, false);
    }
    allocations += herd::app::NewCalls() - before;
    pairs += kPairs;
  }
  state.counters["time_per_pair"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_pair"] = double(allocations) / double(pairs);
}
BENCHMARK(PoolHandOutAndBackLongQueue)->Unit(benchmark::kMicrosecond);

}  // namespace
