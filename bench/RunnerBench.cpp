#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/GameObject.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunwayGenerator.h"
#include "toolkit/DictPool.h"

namespace {

/// An application on a content folder of its own with one straight and one turning segment
/// (authored at width 30, markers on children 1 to 5) and one obstacle template.
struct RunnerScene {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("herd-bench-runner-" + std::to_string(getpid()));
  std::unique_ptr<engine::Application> app;

  RunnerScene() {
    std::filesystem::create_directories(dir / "templates");
    for (const char* name : {"straight", "bend"})
      std::ofstream(dir / "templates" / (std::string(name) + ".json"))
          << R"({"name": ")" << name << R"(", "children": [
               {"name": "Cube", "transform": {"position": [0, 0, 1]}}, {"name": "start"},
               {"name": "end", "transform": {"position": [0, 0, 30]}},
               {"name": "left", "transform": {"position": [-10, 0, 15]}},
               {"name": "center", "transform": {"position": [0, 0, 15]}},
               {"name": "right", "transform": {"position": [10, 0, 15]}}]})";
    std::ofstream(dir / "templates/crate.json") << R"({"name": "Crate", "children": [{"name": "Box"}]})";
    engine::AppConfig config;
    config.contentDir = dir;
    app = std::make_unique<engine::Application>(config);
  }
  ~RunnerScene() {
    app.reset();
    std::filesystem::remove_all(dir);
  }
  static engine::TemplateRef Template(const std::string& path) { return {path, engine::Content::Template(path)}; }
};

// One editor-mode generation (the container rebuilt, every segment instantiated, scaled, placed
// and turned, markers collected, three lane paths built) per iteration, for a runway of
// state.range(0) segments. The time per segment should stay flat as the length grows.
void RunwayGenerate(benchmark::State& state) {
  RunnerScene scene;
  auto& generator = engine::GameObject::Create("Runway").AddComponent<RunwayGenerator>();
  generator.buildPath = true;
  RunwayItem straight{RunnerScene::Template("templates/straight.json"), {}, {}, {}, {}};
  RunwayItem right{RunnerScene::Template("templates/bend.json"), {}, {}, {}, {0, 90, 0}};
  RunwayItem left{RunnerScene::Template("templates/bend.json"), {}, {}, {}, {0, -90, 0}};
  generator.allRunwayItems = {straight, straight, right, left};
  const Runway runway{static_cast<int>(state.range(0)), 12345};
  for (auto _ : state) {
    generator.Generate(runway, true);
    benchmark::DoNotOptimize(generator.Size);
    state.PauseTiming();
    scene.app->Step(1.0f / 60.0f);  // frees the last container's memory, as a frame would
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["us_per_segment"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(RunwayGenerate)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A play-mode rebuild of a level of 1,000 obstacles of one template per iteration: every copy of
// the last build goes back to the pool (whose already-queued test runs once per copy) and is
// taken out again. After the warm-up build nothing is instantiated.
void ObstacleRebuild(benchmark::State& state) {
  RunnerScene scene;
  engine::GameObject::Create("Pool").AddComponent<Pelmor::DictPool>();
  auto& runway = engine::GameObject::Create("Runway").AddComponent<RunwayGenerator>();
  auto& obstacles = engine::GameObject::Create("Obstacles").AddComponent<ObstacleGenerator>();
  LevelItem level;
  level.map = {0, 1};
  const ObstacleItem crate{RunnerScene::Template("templates/crate.json"), {}};
  level.obstacleSetting.assign(static_cast<size_t>(state.range(0)), crate);
  obstacles.Generate(level, runway, false);
  for (auto _ : state) {
    obstacles.Generate(level, runway, false);
    benchmark::DoNotOptimize(obstacles.Obstacles().data());
    state.PauseTiming();
    scene.app->Step(1.0f / 60.0f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ObstacleRebuild)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
