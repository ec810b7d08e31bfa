#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSurface.h"

namespace {

using engine::NavSurface;
using engine::Random;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kFloorTop = 0.5f;

/// The puzzle arena: a floor of width x depth fenced by four air walls just outside it, scaled
/// so that every agent count has the density of 35 animals in the 10 x 6 arena.
class Arena {
 public:
  explicit Arena(int agents) : app_(std::make_unique<engine::Application>()) {
    const float scale = std::sqrt(static_cast<float>(std::max(agents, 35)) / 35.0f);
    width_ = 10 * scale;
    depth_ = 6 * scale;
    engine::GameObject& floor = engine::GameObject::Create("Floor");
    floor.transform().LocalScale({width_, 1, depth_});
    floor.AddComponent<engine::NavFloor>();
    Wall({0, 0, depth_ * 0.5f + 0.5f}, {width_ + 2, 1, 1});
    Wall({0, 0, -depth_ * 0.5f - 0.5f}, {width_ + 2, 1, 1});
    Wall({-width_ * 0.5f - 0.5f, 0, 0}, {1, 1, depth_});
    Wall({width_ * 0.5f + 0.5f, 0, 0}, {1, 1, depth_});
    Random::Seed(35);
    for (int i = 0; i < agents; ++i) {
      engine::GameObject& go = engine::GameObject::Create("Animal");
      go.transform().Position(RandomPoint());
      auto& agent = go.AddComponent<engine::NavAgent>();
      agent.Speed(2.7f);
      agent.AngularSpeed(360);
      agent.Destination(RandomPoint());
      agents_.push_back(&agent);
    }
    for (int i = 0; i < 120; ++i) Frame();  // past the start, into steady walking
  }

  glm::vec3 RandomPoint() {
    for (;;) {
      const glm::vec3 p{Random::Range(-width_ / 2, width_ / 2), kFloorTop, Random::Range(-depth_ / 2, depth_ / 2)};
      if (auto on = NavSurface::Current().SamplePosition(p, 0.5f, 1)) return *on;
    }
  }
  /// Arrived agents get a new destination, as wandering animals do.
  void Retarget() {
    for (engine::NavAgent* agent : agents_)
      if (!agent->HasPath()) agent->Destination(RandomPoint());
  }
  void Frame() {
    Retarget();
    app_->Step(kDt);
  }
  void Step() { app_->Step(kDt); }
  float Width() const { return width_; }
  float Depth() const { return depth_; }

 private:
  static void Wall(const glm::vec3& position, const glm::vec3& size) {
    engine::GameObject& go = engine::GameObject::Create("AirWall");
    go.transform().Position(position);
    auto& obstacle = go.AddComponent<engine::NavObstacle>();
    obstacle.size = size;
    obstacle.center = {0, size.y * 0.5f, 0};
  }

  std::unique_ptr<engine::Application> app_;
  std::vector<engine::NavAgent*> agents_;
  float width_ = 0, depth_ = 0;
};

/// One navigation frame (crowd update and transform write-back) for a herd walking the arena.
void BM_NavFrame(benchmark::State& state) {
  Arena arena(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    arena.Retarget();
    state.ResumeTiming();
    arena.Step();
  }
  state.counters["arena_m2"] = arena.Width() * arena.Depth();
}
BENCHMARK(BM_NavFrame)->Arg(35)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

/// Nearest walkable point within 1 m of points over and around the arena.
void BM_SamplePosition(benchmark::State& state) {
  Arena arena(0);
  std::vector<glm::vec3> points;
  for (int i = 0; i < 1024; ++i)
    points.push_back({Random::Range(-6.0f, 6.0f), Random::Range(0.0f, 1.5f), Random::Range(-4.0f, 4.0f)});
  NavSurface& surface = NavSurface::Current();
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const auto p = surface.SamplePosition(points[i++ & 1023], 1.0f, NavSurface::AllAreas);
    found += p.has_value();
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(std::max<size_t>(i, 1));
}
BENCHMARK(BM_SamplePosition);

/// A full rebuild of the 10 x 6 arena's surface with its four walls (no agents to re-place).
void BM_SurfaceRebuild(benchmark::State& state) {
  Arena arena(0);
  NavSurface& surface = NavSurface::Current();
  for (auto _ : state) surface.Rebuild();
  state.counters["triangles"] = static_cast<double>(surface.Triangulation().indices.size() / 3);
}
BENCHMARK(BM_SurfaceRebuild)->Unit(benchmark::kMicrosecond);

/// The same rebuild with the 35 animals on it, each placed again on the new surface.
void BM_SurfaceRebuildWithHerd(benchmark::State& state) {
  Arena arena(35);
  NavSurface& surface = NavSurface::Current();
  for (auto _ : state) surface.Rebuild();
}
BENCHMARK(BM_SurfaceRebuildWithHerd)->Unit(benchmark::kMicrosecond);

}  // namespace
