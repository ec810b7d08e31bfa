// One physics frame of a herd: kinematic trigger capsules (as the animals carry) wandering in a
// walled arena whose floor grows with the herd, so the crowding stays that of a real level.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"

namespace {

class TriggerCounter : public engine::Component {
 public:
  static inline int64_t count = 0;

 protected:
  void OnTrigger(engine::Collider&) override { ++count; }
};

struct Herd {
  std::unique_ptr<engine::Application> app;
  std::vector<engine::Transform*> animals;
  std::vector<glm::vec3> centres;
  float half = 0;  // half the arena's side [m]

  explicit Herd(int count) {
    app = std::make_unique<engine::Application>();
    // About 2.5 m² per animal, as in the shipped arenas.
    half = 0.5f * std::sqrt(2.5f * float(count));
    engine::GameObject& floor = engine::GameObject::Create("Floor");
    floor.transform().Position({0, -0.5f, 0});
    floor.transform().LocalScale({2 * half, 1, 2 * half});
    floor.AddComponent<engine::BoxCollider>();
    const glm::vec3 walls[4][2] = {{{0, 0.5f, half + 0.5f}, {2 * half + 2, 1, 1}},
                                   {{0, 0.5f, -half - 0.5f}, {2 * half + 2, 1, 1}},
                                   {{half + 0.5f, 0.5f, 0}, {1, 1, 2 * half}},
                                   {{-half - 0.5f, 0.5f, 0}, {1, 1, 2 * half}}};
    for (const auto& w : walls) {
      engine::GameObject& wall = engine::GameObject::Create("AirWall");
      wall.transform().Position(w[0]);
      wall.AddComponent<engine::BoxCollider>().Size(w[1]);
    }
    uint32_t seed = 12345;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
      engine::GameObject& go = engine::GameObject::Create("Animal");
      go.Layer(6);
      const glm::vec3 c{(next() * 2 - 1) * (half - 1.5f), 0, (next() * 2 - 1) * (half - 1.5f)};
      go.transform().Position(c);
      go.AddComponent<engine::PhysicsBody>().IsKinematic(true);
      auto& capsule = go.AddComponent<engine::CapsuleCollider>();
      capsule.IsTrigger(true);
      capsule.Radius(0.35f * 1.4f);
      capsule.Height(1.5f);
      capsule.Center({0, 0.75f, 0});
      go.AddComponent<TriggerCounter>();
      animals.push_back(&go.transform());
      centres.push_back(c);
    }
    app->Step(1.0f / 60.0f);
  }

  /// Each animal walks a circle of 1 m around its start at about 1.3 m/s, all out of step.
  void Move(int64_t frame) {
    const float t = float(frame) / 60.0f;
    for (size_t i = 0; i < animals.size(); ++i) {
      const float a = 1.3f * t + float(i) * 0.7f;
      animals[i]->Position(centres[i] + glm::vec3(std::cos(a), 0, std::sin(a)));
    }
  }
};

void BM_PhysicsFrame(benchmark::State& state) {
  engine::LogCapture quiet;
  Herd herd(int(state.range(0)));
  engine::Physics& physics = engine::Physics::Current();
  int64_t frame = 0;
  TriggerCounter::count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    herd.Move(++frame);
    state.ResumeTiming();
    physics.Step(1.0f / 60.0f);
  }
  state.counters["capsules"] = double(state.range(0));
  state.counters["triggers/frame"] = benchmark::Counter(double(TriggerCounter::count) / double(frame));
}
BENCHMARK(BM_PhysicsFrame)->Arg(35)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The tap path: one ray from above into the herd, nearest trigger first.
void BM_TapRay(benchmark::State& state) {
  engine::LogCapture quiet;
  Herd herd(int(state.range(0)));
  engine::Physics& physics = engine::Physics::Current();
  int i = 0;
  for (auto _ : state) {
    const glm::vec3 target = herd.centres[size_t(i++) % herd.centres.size()];
    benchmark::DoNotOptimize(physics.Raycast({target + glm::vec3(0, 20, -10), glm::normalize(glm::vec3(0, -20, 10))}));
  }
}
BENCHMARK(BM_TapRay)->Arg(35)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
