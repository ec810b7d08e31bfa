#pragma once
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/window/Window.h"

namespace herd_test {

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
    std::string error;
    auto opened = engine::Window::Open(options, &error);
    if (!opened) std::fprintf(stderr, "no GL window for tests: %s\n", error.c_str());
    return opened;
  }();
  return window.get();
}

/// Makes the shared window's context current again (after a test opened a window of its own).
inline void MakeSharedGlCurrent() {
  if (engine::Window* window = SharedGlWindow()) SDL_GL_MakeCurrent(window->Handle(), window->GlContext());
}

}  // namespace herd_test

#define HERD_REQUIRE_GL()                                               \
  do {                                                                  \
    if (!herd_test::SharedGlWindow()) GTEST_SKIP() << "no display or GL"; \
  } while (0)
