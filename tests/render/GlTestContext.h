#pragma once
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace herd::test {

/// Mesa and SDL keep a few small blocks for the whole process once a context exists and has
/// drawn (they leak them at exit). Opening the window and drawing a first frame with the leak
/// checker paused keeps those out of sanitizer runs; everything later is checked as usual.
inline engine::Result<std::unique_ptr<engine::Window>> OpenWarmWindow(const engine::WindowOptions& options) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  auto window = engine::Window::Open(options);
  if (window) {
    engine::Renderer renderer;
    if (renderer.Init()) {
      std::vector<engine::DrawItem> items(engine::kMeshShapeCount);
      for (int s = 0; s < engine::kMeshShapeCount; ++s) items[s].Shape = static_cast<engine::MeshShape>(s);
      items[0].Color.a = 0.5f;
      for (int samples : {0, 4}) {
        auto target = engine::RenderTarget::Create(32, 32, samples);
        if (!target) continue;
        (*target)->Bind();
        renderer.Render({}, items, 32, 32);
        (*target)->ReadPixels();
      }
      engine::RenderTarget::BindWindow();
      renderer.Render({}, items, 32, 32);
    }
  }
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  return window;
}

/// One hidden window (and its GL context) per test process, opened on first use. Null when no
/// display or GL driver is at hand; tests then skip.
inline engine::Window* SharedGlWindow() {
  static std::unique_ptr<engine::Window> window = [] {
    engine::WindowOptions options;
    options.Title = "herd tests";
    options.Width = 160;
    options.Height = 120;
    options.Hidden = true;
    options.Vsync = false;
    options.Samples = 0;
    auto opened = OpenWarmWindow(options);
    if (!opened) {
      std::fprintf(stderr, "no GL window for tests: %s\n", opened.Error().c_str());
      return std::unique_ptr<engine::Window>();
    }
    return std::move(*opened);
  }();
  return window.get();
}

/// Makes the shared window's context current again (after a test opened a window of its own).
inline void MakeSharedGlCurrent() {
  if (engine::Window* window = SharedGlWindow()) SDL_GL_MakeCurrent(window->Handle(), window->GlContext());
}

}  // namespace herd::test

#define HERD_REQUIRE_GL()                                               \
  do {                                                                  \
    if (!herd::test::SharedGlWindow()) GTEST_SKIP() << "no display or GL"; \
  } while (0)
