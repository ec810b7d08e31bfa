#include <benchmark/benchmark.h>

#include "engine/render/Gl.h"

#include <SDL.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "LevelInPlay.h"
#include "WindowSizes.h"
#include "engine/GameObject.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiPaint.h"
#include "engine/window/Window.h"

namespace {

/// The whole frame of the shipped level in play (simulation, scene, interface) in an Arg(0) x
/// Arg(1) window without multisampling, as a player gets it on software GL. Iterations
/// alternate: the window shown and each frame timed to the end of its swap (then a glFinish),
/// which is the time reported (`shown_fps`); and the window hidden with the frame drawn and
/// finished but never presented (`hidden_ms`, `hidden_fps`), what `--bench-frames` calls hidden.
/// `cpu_ms` is the processor time of the process (driver threads too) per shown frame. Needs a
/// display (xvfb-run -a); without one only hidden frames are timed.
void WindowFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
  const std::unique_ptr<engine::Window> window = herd::bench::OpenBenchWindow(state);
  if (!window) return;
  const std::string driver = window->VideoDriver();
  const bool canShow = driver != "offscreen" && driver != "dummy";
  {
    herd::bench::LevelInPlay level(herd::bench::kShippedHerd, false);
    engine::SceneRenderer& renderer = level.App().GetService<engine::SceneRenderer>();
    engine::SceneRendererOptions drawing;
    drawing.Offscreen = false;
    if (auto attached = renderer.Attach(*window, drawing); !attached) {
      state.SkipWithError(attached.Error().c_str());
      return;
    }
    engine::UiPaint::Install(renderer);
    // The start screen goes as a player's tap on Play takes it away.
    if (engine::GameObject* play = engine::GameObject::Find("Play Button"))
      if (auto* button = play->GetComponent<engine::UiButton>()) button->Click();
    level.App().RunFor(1.0f, herd::bench::kDt);
    double hidden = 0, shown = 0, cpu = 0;
    int64_t hiddenFrames = 0, shownFrames = 0, i = 0;
    for (auto _ : state) {
      const bool show = canShow && (i++ % 2 == 0);
      if (show) SDL_ShowWindow(window->Handle());
      else SDL_HideWindow(window->Handle());
      drawing.Present = show;
      renderer.Options(drawing);
      const Clock::time_point start = Clock::now();
      const std::clock_t cpuStart = std::clock();
      level.App().Step(herd::bench::kDt);
      glFinish();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      state.SetIterationTime(seconds);
      if (show) {
        shown += seconds;
        cpu += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        ++shownFrames;
      } else {
        hidden += seconds;
        ++hiddenFrames;
      }
    }
    if (hiddenFrames) {
      state.counters["hidden_ms"] = 1e3 * hidden / double(hiddenFrames);
      state.counters["hidden_fps"] = double(hiddenFrames) / hidden;
    }
    if (shownFrames) {
      state.counters["shown_ms"] = 1e3 * shown / double(shownFrames);
      state.counters["shown_fps"] = double(shownFrames) / shown;
      state.counters["cpu_ms"] = 1e3 * cpu / double(shownFrames);
    }
    renderer.Detach();
  }
  if (previousWindow) SDL_GL_MakeCurrent(previousWindow, previousContext);
}
BENCHMARK(WindowFrame)->Apply(herd::bench::AtWindowSizes)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
