#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/GameObject.h"
#include "runner/MapGenerator.h"
#include "runner/TileMap.h"

namespace {

TileMap::Map BenchMap(const benchmark::State& state) {
  TileMap::Map map;
  map.mapSize = TileMap::TileItem(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  map.obstaclePercent = static_cast<float>(state.range(2)) / 100.0f;
  map.seed = 1319;
  return map;
}

// One obstacle choice per iteration. Counters: candidates tested per choice and, for the
// obstacle groups, the share of them whose ring needed the groups looked up.
void ChooseObstacles(benchmark::State& state, TileMap::Selection selection) {
  const TileMap::Map map = BenchMap(state);
  TileMap::ObstacleChoice choice;
  for (auto _ : state) {
    choice = TileMap::ChooseObstacles(map, selection);
    benchmark::DoNotOptimize(choice.accepted.data());
  }
  state.counters["tested"] = choice.tested;
  state.counters["accepted"] = static_cast<double>(choice.accepted.size());
  if (selection == TileMap::Selection::ObstacleGroups)
    state.counters["lookup_share"] = choice.tested ? static_cast<double>(choice.groupLookups) / choice.tested : 0.0;
}

void TileMapFloodFill(benchmark::State& state) { ChooseObstacles(state, TileMap::Selection::FloodFill); }
void TileMapObstacleGroups(benchmark::State& state) { ChooseObstacles(state, TileMap::Selection::ObstacleGroups); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (auto [w, h] : {std::pair{16, 9}, {50, 50}, {100, 100}, {200, 200}})
    for (int percent : {20, 50, 80, 100}) b->Args({w, h, percent});
  b->ArgNames({"w", "h", "percent"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(TileMapFloodFill)->Apply(Sizes);
BENCHMARK(TileMapObstacleGroups)->Apply(Sizes);

// Maps far past what a flood fill per candidate can do: growth with the tile count shows beside
// the 200x200 case above (100 times fewer tiles than 2,000 x 2,000), and the corridors are the
// shape where a search per candidate walked the longest.
BENCHMARK(TileMapObstacleGroups)
    ->ArgNames({"w", "h", "percent"})
    ->Args({1000, 1000, 100})
    ->Args({2000, 2000, 100})
    ->Args({2000, 2000, 50})
    ->Args({1, 100000, 100})
    ->Args({100000, 1, 100})
    ->Unit(benchmark::kMillisecond);

// The growth with the map, interleaved so that the machine's load falls on both alike: each
// iteration chooses a 2,000 x 2,000 map's obstacles once and a 200 x 200 map's (100 times fewer
// tiles) `small_runs` times; `growth` is the large map's time over the small map's mean, for
// a linear algorithm 100 plus what the caches take.
void TileMapGrowth(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  TileMap::Map small, large;
  small.mapSize = TileMap::TileItem(200, 200);
  large.mapSize = TileMap::TileItem(2000, 2000);
  small.obstaclePercent = large.obstaclePercent = static_cast<float>(state.range(0)) / 100.0f;
  small.seed = large.seed = 1319;
  constexpr int kSmallRuns = 20;
  double smallSeconds = 0, largeSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kSmallRuns; ++i) benchmark::DoNotOptimize(TileMap::ChooseObstacles(small).accepted.data());
    const Clock::time_point between = Clock::now();
    benchmark::DoNotOptimize(TileMap::ChooseObstacles(large).accepted.data());
    const Clock::time_point done = Clock::now();
    smallSeconds += std::chrono::duration<double>(between - start).count() / kSmallRuns;
    largeSeconds += std::chrono::duration<double>(done - between).count();
    state.SetIterationTime(std::chrono::duration<double>(done - between).count());
  }
  state.counters["small_ms"] = 1e3 * smallSeconds / static_cast<double>(state.iterations());
  state.counters["growth"] = largeSeconds / std::max(smallSeconds, 1e-12);
}
BENCHMARK(TileMapGrowth)
    ->ArgNames({"percent"})
    ->Arg(100)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Both selections of one map in each iteration, one after the other, so that the machine's load
// falls on both alike: `speedup` is the flood fill's time over the obstacle groups'.
void TileMapSpeedUp(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const TileMap::Map map = BenchMap(state);
  double reference = 0, groups = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const TileMap::ObstacleChoice slow = TileMap::ChooseObstacles(map, TileMap::Selection::FloodFill);
    const Clock::time_point between = Clock::now();
    const TileMap::ObstacleChoice fast = TileMap::ChooseObstacles(map, TileMap::Selection::ObstacleGroups);
    const Clock::time_point done = Clock::now();
    benchmark::DoNotOptimize(slow.accepted.data());
    benchmark::DoNotOptimize(fast.accepted.data());
    if (slow.accepted != fast.accepted) {
      state.SkipWithError("the two selections differ");
      return;
    }
    reference += std::chrono::duration<double>(between - start).count();
    groups += std::chrono::duration<double>(done - between).count();
    state.SetIterationTime(std::chrono::duration<double>(done - between).count());
  }
  state.counters["flood_us"] = 1e6 * reference / static_cast<double>(state.iterations());
  state.counters["speedup"] = reference / std::max(groups, 1e-12);
}
BENCHMARK(TileMapSpeedUp)
    ->ArgNames({"w", "h", "percent"})
    ->Args({16, 9, 20})
    ->Args({16, 9, 50})
    ->Args({16, 9, 100})
    ->Args({50, 50, 50})
    ->Args({200, 200, 20})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The whole GenerateMap with its tile and obstacle objects (templates with a mesh and a carving
// navigation obstacle, as the shipped scene has), the old map destroyed each time.
void TileMapGenerateMap(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("herd-bench-tilemap-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "tile.json")
      << R"({"name": "Tile", "components": [{"type": "MeshRenderer", "fields": {"shape": "Box"}}]})";
  std::ofstream(dir / "obstacle.json") << R"({"name": "Obstacle", "components": [
      {"type": "MeshRenderer", "fields": {"shape": "Box"}}, {"type": "NavObstacle"}]})";
  {
    engine::AppConfig config;
    config.contentDir = dir;
    engine::Application app(config);
    auto& generator = engine::GameObject::Create("Map Generator").AddComponent<MapGenerator>();
    generator.tilePrefab = engine::TemplateRef{"tile.json", engine::Content::Template("tile.json")};
    generator.obstaclePrefab = engine::TemplateRef{"obstacle.json", engine::Content::Template("obstacle.json")};
    const TileMap::Map map = BenchMap(state);
    for (auto _ : state) {
      generator.GenerateMap(map);
      // Frees the old map's memory, as the end of a frame does.
      state.PauseTiming();
      app.Step(1.0f / 60.0f);
      state.ResumeTiming();
    }
    state.counters["obstacles"] = static_cast<double>(generator.LastChoice().accepted.size());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(TileMapGenerateMap)->Args({100, 100, 50})->ArgNames({"w", "h", "percent"})->Unit(benchmark::kMillisecond);

}  // namespace
