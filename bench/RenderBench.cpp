#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"

namespace {

engine::Window* BenchWindow() {
  static std::unique_ptr<engine::Window> window = [] {
    engine::WindowOptions options;
    options.Hidden = true;
    options.Vsync = false;
    options.Samples = 0;
    options.Width = 1280;
    options.Height = 720;
    auto opened = engine::Window::Open(options);
    return opened ? std::move(*opened) : nullptr;
  }();
  return window.get();
}

/// An arena like the game's: floor, four low walls, and `count` primitives of every kind
/// scattered over it, all casting shadows.
std::vector<engine::DrawItem> Arena(int count) {
  using engine::DrawItem;
  using engine::MeshShape;
  std::vector<DrawItem> items;
  DrawItem floor;
  floor.Shape = MeshShape::Box;
  floor.World = glm::scale(glm::translate(glm::mat4(1), {0, -0.25f, 0}), {10, 0.5f, 14});
  floor.Color = {0.55f, 0.78f, 0.38f, 1};
  floor.CastsShadow = false;
  items.push_back(floor);
  for (float side : {-1.0f, 1.0f}) {
    DrawItem wall;
    wall.Color = {0.93f, 0.86f, 0.72f, 1};
    wall.World = glm::scale(glm::translate(glm::mat4(1), {side * 5.2f, 0.3f, 0}), {0.4f, 0.6f, 14.8f});
    items.push_back(wall);
    wall.World = glm::scale(glm::translate(glm::mat4(1), {0, 0.3f, side * 7.2f}), {10.8f, 0.6f, 0.4f});
    items.push_back(wall);
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(-4.5f, 4.5f), z(-6.5f, 6.5f), turn(0, 6.28f), size(0.2f, 0.6f);
  for (int i = 0; i < count; ++i) {
    DrawItem item;
    item.Shape = static_cast<MeshShape>(i % 5);  // the five solids
    const float s = size(random);
    item.World = glm::scale(
        glm::rotate(glm::translate(glm::mat4(1), {x(random), s, z(random)}), turn(random), {0, 1, 0}),
        glm::vec3(s));
    item.Color = {0.97f, 0.97f, 0.95f, 1};
    items.push_back(item);
  }
  return items;
}

/// One frame of the arena at 1280x720: Arg(0) items, Arg(1) samples per pixel. Waits for GL
/// to finish, so the time is the whole frame's drawing, not only its submission.
void BM_RenderArena(benchmark::State& state) {
  if (!BenchWindow()) {
    state.SkipWithError("no display or GL");
    return;
  }
  engine::Renderer renderer;
  auto created = engine::RenderTarget::Create(1280, 720, static_cast<int>(state.range(1)));
  const engine::Result<void> ready = renderer.Init();
  if (!created || !ready) {
    state.SkipWithError((created ? ready.Error() : created.Error()).c_str());
    return;
  }
  const std::unique_ptr<engine::RenderTarget> target = std::move(*created);
  const std::vector<engine::DrawItem> items = Arena(static_cast<int>(state.range(0)));
  engine::RenderView view;
  view.View = glm::lookAt(glm::vec3(0, 14, 11), glm::vec3(0, 0, 0.5f), glm::vec3(0, 1, 0));
  view.Projection = glm::perspective(glm::radians(40.0f), 1280.0f / 720.0f, 0.1f, 100.0f);
  target->Bind();
  for (auto _ : state) {
    renderer.Render(view, items, 1280, 720);
    glFinish();
  }
  state.counters["draw_calls"] = renderer.LastStats().DrawCalls;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderArena)
    ->ArgNames({"items", "samples"})
    ->Args({35, 0})
    ->Args({200, 0})
    ->Args({35, 4})
    ->Args({200, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// Gathering the draw items of a herd: Arg(0) animals of eight meshes each (body, head, four
/// legs, two ears), the parts on children of the animal's object as content builds them. No GL.
void BM_CollectSceneDrawItems(benchmark::State& state) {
  engine::Application app;
  for (int a = 0; a < state.range(0); ++a) {
    engine::GameObject& animal = engine::GameObject::Create("Animal");
    animal.transform().Position({float(a % 6), 0, float(a / 6)});
    animal.transform().EulerAngles({0, float(a * 37), 0});
    for (int part = 0; part < 8; ++part) {
      engine::GameObject& child = engine::GameObject::Create("Part", &animal.transform());
      child.transform().LocalPosition({0.1f * float(part), 0.5f, 0});
      auto& mesh = child.AddComponent<engine::MeshRenderer>();
      mesh.shape = part == 0 ? engine::MeshShape::Capsule : engine::MeshShape::Sphere;
      mesh.scale = glm::vec3(0.3f);
    }
  }
  std::vector<engine::DrawItem> items;
  for (auto _ : state) {
    engine::SceneRenderer::CollectDrawItems(app, items);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_CollectSceneDrawItems)->Arg(35)->Unit(benchmark::kMicrosecond);

}  // namespace
