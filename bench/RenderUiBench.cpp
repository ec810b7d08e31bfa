#include <benchmark/benchmark.h>

#include <SDL.h>
#include <imgui.h>

#include <chrono>
#include <memory>

#include "LevelInPlay.h"
#include "WindowSizes.h"
#include "app/NewCount.h"
#include "engine/render/Gl.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiPaint.h"
#include "engine/GameObject.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Window.h"

namespace {

/// The interface of the shipped level in play (the killer and herd icon rows, the camera
/// switches, the level line, the pause button) painted in a hidden Arg(0) x Arg(1) window, into
/// a picture of that size. The time is the UI frame up to GL finishing it, as `--bench-frames`
/// counts it: Dear ImGui's frame, painting, its draw lists and their GL submission (`cpu_ms`),
/// then the software rasteriser's work (`gl_wait_ms`). `layout_us` is the row layout the frame
/// does besides (twice, as the application does), `draws` Dear ImGui's draw commands,
/// `vertices` theirs and `allocs` operator new calls per frame.
void UiFrameInPlay(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
  const std::unique_ptr<engine::Window> window = herd::bench::OpenBenchWindow(state);
  if (!window) return;
  {
    herd::bench::LevelInPlay level(herd::bench::kShippedHerd, false);
    level.App().ScreenSize({window->DrawableWidth(), window->DrawableHeight()});
    // The start screen goes as a player's tap on Play takes it away.
    if (engine::GameObject* play = engine::GameObject::Find("Play Button"))
      if (auto* button = play->GetComponent<engine::UiButton>()) button->Click();
    level.App().RunFor(4.0f, herd::bench::kDt);
    engine::UiRenderer ui;
    auto ready = ui.Init(*window);
    auto created = engine::RenderTarget::Create(window->DrawableWidth(), window->DrawableHeight(), 0);
    engine::UiSystem* system = level.App().FindService<engine::UiSystem>();
    if (!ready || !created || !system) {
      state.SkipWithError(!ready ? ready.Error().c_str() : !created ? created.Error().c_str() : "no interface");
      return;
    }
    const std::unique_ptr<engine::RenderTarget> target = std::move(*created);
    target->Bind();
    glClearColor(0.5f, 0.7f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto paint = [&] {
      ui.BeginFrame();
      engine::UiPaint::PaintAll(ui);
      ui.EndFrame();
    };
    // The driver compiles its shader variants in the first frames (through LLVM, whose
    // allocations would count): those are start-up, not the frame.
    for (int i = 0; i < 10; ++i) paint();
    glFinish();
    double cpu = 0, wait = 0, layout = 0;
    size_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      system->LayoutRows();
      system->LayoutRows();
      const Clock::time_point laidOut = Clock::now();
      const size_t news = herd::app::NewCalls();
      herd::app::RecordNewSites(true);
      paint();
      herd::app::RecordNewSites(false);
      allocations += herd::app::NewCalls() - news;
      const Clock::time_point submitted = Clock::now();
      glFinish();
      const Clock::time_point done = Clock::now();
      layout += std::chrono::duration<double>(laidOut - start).count();
      cpu += std::chrono::duration<double>(submitted - laidOut).count();
      wait += std::chrono::duration<double>(done - submitted).count();
      state.SetIterationTime(std::chrono::duration<double>(done - laidOut).count());
      ++frames;
    }
    int draws = 0;
    ImGui::SetCurrentContext(ui.Context());
    if (const ImDrawData* data = ImGui::GetDrawData())
      for (int i = 0; i < data->CmdListsCount; ++i) draws += data->CmdLists[i]->CmdBuffer.Size;
    const ImDrawData* data = ImGui::GetDrawData();
    const double n = static_cast<double>(frames);
    state.counters["cpu_ms"] = 1e3 * cpu / n;
    state.counters["gl_wait_ms"] = 1e3 * wait / n;
    state.counters["layout_us"] = 1e6 * layout / n;
    state.counters["draws"] = draws;
    state.counters["vertices"] = data ? data->TotalVtxCount : 0;
    state.counters["allocs"] = static_cast<double>(allocations) / n;
    ui.Shutdown();
  }
  // Whatever ran before in this process draws on in its own context.
  if (previousWindow) SDL_GL_MakeCurrent(previousWindow, previousContext);
}
BENCHMARK(UiFrameInPlay)->Apply(herd::bench::AtWindowSizes)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
