#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Event.h"
#include "engine/Result.h"
#include "engine/ScreenInsets.h"
#include "engine/render/GlDialect.h"
#include "engine/window/WindowHooks.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

struct WindowOptions {
  std::string Title = "Herd";
  /// [Units: window coordinates] 1280x720 on desktop, 540x960 for a phone held upright.
  int Width = 1280;
  int Height = 720;
  bool Vsync = true;
  bool Resizable = true;
  /// Never shown: for screenshots and tests. Without a display (no DISPLAY nor WAYLAND_DISPLAY)
  /// a hidden window uses SDL's "offscreen" driver, whose GL context comes from EGL.
  bool Hidden = false;
  /// Multisampling of the window's own framebuffer; 0 or 1 turns it off. When the driver refuses
  /// it, the window opens without.
  int Samples = 4;
  /// The GL the context speaks; the platform's unless a test or HERD_GL says otherwise.
  GlDialect Dialect = PlatformGlDialect();

  /// 1280x720, landscape.
  static WindowOptions Desktop() { return {}; }
  /// 540x960: a phone held upright, at half its pixels.
  static WindowOptions PhonePortrait() {
    WindowOptions options;
    options.Width = 540;
    options.Height = 960;
    return options;
  }
};

/// An SDL2 window with an OpenGL 3.3 core or OpenGL ES 3.0 context (WebGL 2 in a browser),
/// current on the thread that opened it; natively its entry points come through libepoxy.
class Window {
 public:
  /// Opens the window, or fails with one line saying why.
  static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Handles every pending event, calling the hooks and the raw observers. Returns false once
  /// the user has asked to quit (the window stays open until it is destroyed).
  bool PumpEvents();
  void SwapBuffers();

  WindowHooks& Hooks() { return hooks_; }
  /// Sees every SDL event before the hooks do (the UI layer feeds Dear ImGui from here). The
  /// returned id removes it again.
  int AddEventObserver(std::function<void(const SDL_Event&)> observer);
  void RemoveEventObserver(int id);

  /// [Units: window coordinates]
  int Width() const;
  int Height() const;
  /// [Units: pixels] differs from Width()/Height() on high-density screens. In a browser, the
  /// canvas's backing store (its CSS size at the device pixel ratio, capped).
  int DrawableWidth() const;
  int DrawableHeight() const;
  /// A point in window coordinates as a screen point of engine::Input and Camera: pixels of
  /// the drawable, origin bottom left, y up.
  glm::vec2 ScreenPoint(float x, float y) const;
  /// [Units: drawable pixels] The screen's edges the device covers (a phone browser's safe
  /// area); all zero natively.
  ScreenInsets SafeInsets() const;
  /// Samples per pixel of the window's framebuffer (0 without multisampling).
  int Samples() const { return samples_; }
  bool QuitRequested() const { return quitRequested_; }
  GlDialect Dialect() const { return dialect_; }
  /// The SDL video driver in use ("x11", "wayland", "offscreen", ...).
  std::string VideoDriver() const;
  /// "OpenGL version | renderer", e.g. "4.5 (Core Profile) Mesa 22.3.6 | llvmpipe (...)"; in a
  /// browser followed by " | " and the GPU the browser names, when it does.
  std::string GlDescription() const;

  void Resize(int width, int height);
  void SetVsync(bool on);

  SDL_Window* Handle() const { return window_; }
  void* GlContext() const { return context_; }

  /// Raised as the window starts to close, its GL context still current: whoever holds GL
  /// objects of it frees them here.
  Event<> Closing;

  /// Turns one SDL event into hook calls; PumpEvents uses it, tests feed it events directly.
  void Dispatch(const SDL_Event& event);

 private:
  Window() = default;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int samples_ = 0;
  GlDialect dialect_ = GlDialect::Desktop33;
  bool quitRequested_ = false;
  /// [Units: window coordinates] Read again at every size change.
  ScreenInsets insets_;
  /// The finger that acts as the primary pointer while it is down; -1 when none.
  long long primaryFinger_ = -1;
  struct {
    float x = 0, y = 0;
  } lastFinger_;
  /// The primary mouse button is down, and where the mouse was last seen.
  bool mouseHeld_ = false;
  struct {
    float x = 0, y = 0;
  } lastMouse_;
  WindowHooks hooks_;
  std::vector<std::pair<int, std::function<void(const SDL_Event&)>>> observers_;
  int nextObserverId_ = 1;
};

}  // namespace engine
