#pragma once
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/window/Window.h"

namespace herd::bench {

/// The window sizes the window benchmarks run at, as arguments "w" and "h": a desktop
/// landscape window and a phone portrait one.
inline void AtWindowSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h"})->Args({1280, 720})->Args({540, 960});
}

/// A hidden window of the benchmark's size ("w" by "h"), without vsync or multisampling; null
/// (the run skipped with the reason) when none can be had.
inline std::unique_ptr<engine::Window> OpenBenchWindow(benchmark::State& state) {
  engine::WindowOptions options;
  options.Hidden = true;
  options.Vsync = false;
  options.Samples = 0;
  options.Width = static_cast<int>(state.range(0));
  options.Height = static_cast<int>(state.range(1));
  auto opened = engine::Window::Open(options);
  if (!opened) {
    state.SkipWithError(opened.Error().c_str());
    return nullptr;
  }
  return std::move(*opened);
}

}  // namespace herd::bench
