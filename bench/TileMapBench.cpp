#include <benchmark/benchmark.h>
#include <unistd.h>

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
// cut-tile test, the share of them that needed the exact search.
void ChooseObstacles(benchmark::State& state, TileMap::Selection selection) {
  const TileMap::Map map = BenchMap(state);
  TileMap::ObstacleChoice choice;
  for (auto _ : state) {
    choice = TileMap::ChooseObstacles(map, selection);
    benchmark::DoNotOptimize(choice.accepted.data());
  }
  state.counters["tested"] = choice.tested;
  state.counters["accepted"] = static_cast<double>(choice.accepted.size());
  if (selection == TileMap::Selection::CutTile)
    state.counters["exact_share"] = choice.tested ? static_cast<double>(choice.exactSearches) / choice.tested : 0.0;
}

void TileMapFloodFill(benchmark::State& state) { ChooseObstacles(state, TileMap::Selection::FloodFill); }
void TileMapCutTile(benchmark::State& state) { ChooseObstacles(state, TileMap::Selection::CutTile); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (auto [w, h] : {std::pair{16, 9}, {50, 50}, {100, 100}, {200, 200}})
    for (int percent : {20, 50, 80, 100}) b->Args({w, h, percent});
  b->ArgNames({"w", "h", "percent"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(TileMapFloodFill)->Apply(Sizes);
BENCHMARK(TileMapCutTile)->Apply(Sizes);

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
