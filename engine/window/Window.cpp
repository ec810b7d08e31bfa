/*
 * Opens an SDL window with an OpenGL context and feeds its events to the engine. Open picks a
 * video driver, creates window and context, checks what the driver gave and reports failures as
 * text. Afterwards PumpEvents drains SDL's queue through Dispatch, which shows each event to the
 * observers and then turns mouse and touch into one kind of pointer event for the hooks. Events
 * carry window units with y downwards; ScreenPoint converts them to drawable pixels with y
 * upwards. The destructor undoes Open in reverse order.
 */
#include "engine/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/Clipboard.h"
#include "engine/Log.h"
#include "engine/platform/BrowserPage.h"
#include "engine/platform/Platform.h"
#include "engine/render/Gl.h"

namespace engine {

namespace {

// A variable that is set but empty counts as no display.
bool HasDisplay() {
  if (platform::kBrowser) return true;  // the page's canvas
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// SDL reads these when it creates the window and the context, so they must be set before both. The
// reset keeps values of an earlier attempt from leaking into the next.
void SetContextAttributes(GlDialect dialect, int samples) {
  SDL_GL_ResetAttributes();
  if (dialect == GlDialect::Es30) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // One sample is the same as no multisampling, so both values go to 0 for it.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
}

/// The context made is of the dialect asked for, at its version or later.
Result<void> CheckContext(GlDialect dialect) {
  if (CurrentGlDialect() != dialect)
    return Failure{std::string("asked for ") + GlDialectName(dialect) + ", the driver gave " +
                   (dialect == GlDialect::Es30 ? "desktop OpenGL" : "OpenGL ES")};
#ifndef __EMSCRIPTEN__  // WebGL 2 is GL ES 3.0 by definition
  // Epoxy gives ten times the major version plus the minor: a 3.1 desktop context is 31, below 33,
  // and the message reads "OpenGL 3.1 is older than 3.3".
  const int version = epoxy_gl_version();
  const int least = dialect == GlDialect::Es30 ? 30 : 33;
  if (version < least)
    return Failure{std::string(dialect == GlDialect::Es30 ? "OpenGL ES " : "OpenGL ") +
                   std::to_string(version / 10) + "." + std::to_string(version % 10) + " is older than " +
                   std::to_string(least / 10) + "." + std::to_string(least % 10)};
#endif
  return {};
}

// For buttons with no counterpart, known is set to false and the returned Primary means nothing,
// so callers must check it first.
PointerButton ButtonOf(Uint8 sdlButton, bool* known) {
  *known = true;
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return PointerButton::Primary;
    case SDL_BUTTON_RIGHT: return PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE: return PointerButton::Middle;
    default: *known = false; return PointerButton::Primary;
  }
}

}  // namespace

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& options) {
  auto fail = [](std::string why) { return Failure{"cannot open the window: " + why}; };
  if (options.Width <= 0 || options.Height <= 0)
    return fail("size " + std::to_string(options.Width) + "x" + std::to_string(options.Height) +
                " is not positive");

  // A driver named in the environment overrides the display checks below, so a visible window can
  // be opened on whatever driver was asked for.
  const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  const char* const noDisplay = "no display to show it on (DISPLAY is not set); use --headless or --screenshot";
  if (!options.Hidden && !HasDisplay() && !driverChosen) return fail(noDisplay);
  // The hint matters only before the video subsystem starts, hence the SDL_WasInit test. It lets a
  // hidden window get a context on a machine without a display.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && options.Hidden && !HasDisplay() && !driverChosen)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // SDL counts these calls, so each success needs one SDL_QuitSubSystem. The returns up to here
  // have nothing to balance.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(SDL_GetError());

  std::unique_ptr<Window> self(new Window());
  // SDL may settle on a driver that shows nothing even though a display variable is set; for a
  // visible window that is reported as a missing display.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // From here on the window's destructor balances the SDL_InitSubSystem above.
  if (!options.Hidden && !driverChosen && (driver == "offscreen" || driver == "dummy"))
    return fail(noDisplay);

  // A browser's canvas is sized at the device pixel ratio by FitCanvasToPage, which caps it;
  // SDL's own high-density sizing would not.
  Uint32 flags = SDL_WINDOW_OPENGL | (platform::kBrowser ? 0 : SDL_WINDOW_ALLOW_HIGHDPI);
  flags |= options.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (options.Resizable) flags |= SDL_WINDOW_RESIZABLE;

  // Drivers that refuse multisampling refuse it at window or context creation: retry without.
  std::string lastError;
  // Samples of 4 gives the attempts 4 and 0; a value of 1 or less gives a single attempt with 0.
  std::vector<int> attempts{options.Samples > 1 ? options.Samples : 0};
  if (attempts[0] > 1) attempts.push_back(0);
  for (int samples : attempts) {
    SetContextAttributes(options.Dialect, samples);
    self->window_ = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, options.Width, options.Height, flags);
    if (!self->window_) {
      lastError = SDL_GetError();
      continue;
    }
    self->context_ = SDL_GL_CreateContext(self->window_);
    if (self->context_) break;
    lastError = SDL_GetError();
    // The window was made for the refused attributes, so the next attempt needs a new one. The
    // pointer is cleared so that the destructor does not destroy it a second time.
    SDL_DestroyWindow(self->window_);
    self->window_ = nullptr;
  }
  if (!self->context_) return fail(std::string("no ") + GlDialectName(options.Dialect) + " context: " + lastError);
  // The checks and queries that follow act on the current context.
  SDL_GL_MakeCurrent(self->window_, self->context_);
  if (Result<void> fits = CheckContext(options.Dialect); !fits) {
    self.reset();
    return fail(fits.Error());
  }
  self->dialect_ = options.Dialect;
  // The count is read back from the driver, since it may differ from the one asked for, notably
  // after the retry without multisampling.
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  self->samples_ = samples;
  self->SetVsync(options.Vsync);
  platform::FitCanvasToPage();
  self->insets_ = platform::SafeAreaInsets();
  // The callback captures nothing, so it holds no pointer to this window; the destructor takes it
  // out before SDL's video part shuts down.
  Clipboard::SetBackend([](const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    Log::Warning(std::string("clipboard refused the copy: ") + SDL_GetError());
    return false;
  });
  return self;
}

// Also cleans up after a failed Open, where the context or window may be null. Closing is raised
// with the context current, so listeners can still delete their GL objects; the context then goes
// before its window, and the video subsystem last.
Window::~Window() {
  Clipboard::SetBackend({});
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    Closing.Raise();
  }
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::SetVsync(bool on) {
  if (!on) {
    SDL_GL_SetSwapInterval(0);
    return;
  }
  // Adaptive vsync first (a late frame tears instead of waiting a whole period), then plain.
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
}

// Ids only count up and are not reused, so removing with an old id cannot hit a newer observer.
int Window::AddEventObserver(std::function<void(const SDL_Event&)> observer) {
  observers_.emplace_back(nextObserverId_, std::move(observer));
  return nextObserverId_++;
}

void Window::RemoveEventObserver(int id) {
  std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

// Returns false once a quit has been seen. The flag is not reset here, so later calls return false
// as well.
bool Window::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Dispatch(event);
  // A zoom changes the pixel ratio, not always the page's size: the canvas follows it too.
  if (platform::PixelRatioChanged()) {
    platform::FitCanvasToPage();
    insets_ = platform::SafeAreaInsets();
  }
  return !quitRequested_;
}

void Window::Dispatch(const SDL_Event& event) {
  // Observers come first and see the raw event, including those dropped below, such as key
  // repeats, second fingers and SDL's mouse copies of touches.
  for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i].second(event);

  // Hooks are optional; an empty one is skipped, as calling an empty std::function would throw.
  auto call = [](const auto& hook, auto&&... args) {
    if (hook) hook(std::forward<decltype(args)>(args)...);
  };
  switch (event.type) {
    case SDL_QUIT:
      quitRequested_ = true;
      call(hooks_.Quit);
      break;
    case SDL_WINDOWEVENT:
      // SDL sends this for resizes made by the user and by the program alike. The size passed on
      // is in window units, not drawable pixels.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // A rotation too: the canvas follows the page, and the insets move to other edges.
        platform::FitCanvasToPage();
        insets_ = platform::SafeAreaInsets();
        call(hooks_.Resize, static_cast<int>(event.window.data1), static_cast<int>(event.window.data2));
      }
      // This hook runs before the made-up releases below, so its receiver may still see the
      // pointer as pressed.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) call(hooks_.FocusLost);
      if (event.window.event == SDL_WINDOWEVENT_HIDDEN || event.window.event == SDL_WINDOWEVENT_MINIMIZED)
        call(hooks_.Hidden);
      // A finger lifted while the window was away never reports: release it here, or the
      // pointer would stay pressed and every later finger be ignored.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && primaryFinger_ != -1) {
        // With the id cleared, late motion or lift events of the same finger no longer match and
        // are dropped, so the release is not reported twice.
        primaryFinger_ = -1;
        call(hooks_.PointerUp, PointerEvent{lastFinger_.x, lastFinger_.y, PointerButton::Primary, true});
      }
      // The same for a mouse button released over another window.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseHeld_) {
        mouseHeld_ = false;
        call(hooks_.PointerUp, PointerEvent{lastMouse_.x, lastMouse_.y, PointerButton::Primary, false});
      }
      break;
    case SDL_KEYDOWN:
      // Holding a key sends repeats; only the first press is passed on, so KeyDown and KeyUp stay
      // paired.
      if (!event.key.repeat) call(hooks_.KeyDown, static_cast<int>(event.key.keysym.sym));
      break;
    case SDL_KEYUP:
      call(hooks_.KeyUp, static_cast<int>(event.key.keysym.sym));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) break;  // SDL's copy of a touch: seen as a finger
      bool known = false;
      PointerEvent pointer{static_cast<float>(event.button.x), static_cast<float>(event.button.y),
                           ButtonOf(event.button.button, &known), false};
      // Unknown buttons leave before any pointer state changes.
      if (!known) break;
      // Remembered because a focus loss event carries no position for the release made there.
      lastMouse_ = {pointer.X, pointer.Y};
      if (pointer.Button == PointerButton::Primary) {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (!down && !mouseHeld_) break;  // already released when the focus went
        mouseHeld_ = down;
      }
      call(event.type == SDL_MOUSEBUTTONDOWN ? hooks_.PointerDown : hooks_.PointerUp, pointer);
      break;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      lastMouse_ = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
      // Primary only fills the field here; it does not mean that the button is held.
      call(hooks_.PointerMove, PointerEvent{static_cast<float>(event.motion.x),
                                            static_cast<float>(event.motion.y),
                                            PointerButton::Primary, false});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      const long long finger = static_cast<long long>(event.tfinger.fingerId);
      // The first finger down owns the pointer until it lifts. If finger 7 is down, finger 9 is
      // ignored; after 7 lifts, 9 still fails the test below, and must lift and touch again to
      // become the pointer.
      if (event.type == SDL_FINGERDOWN) {
        if (primaryFinger_ != -1) break;  // a second finger is not the pointer
        primaryFinger_ = finger;
      } else if (finger != primaryFinger_) {
        break;
      }
      // Finger positions are normalised to the window.
      PointerEvent pointer{event.tfinger.x * static_cast<float>(Width()),
                           event.tfinger.y * static_cast<float>(Height()), PointerButton::Primary,
                           true};
      // Now in the same units as the mouse: 0.25, 0.5 in an 800x600 window is 200, 300. Kept for
      // the release made on focus loss.
      lastFinger_ = {pointer.X, pointer.Y};
      if (event.type == SDL_FINGERDOWN) {
        call(hooks_.PointerDown, pointer);
      } else if (event.type == SDL_FINGERUP) {
        // Freed before the hook runs, so the next finger down can take the pointer.
        primaryFinger_ = -1;
        call(hooks_.PointerUp, pointer);
      } else {
        call(hooks_.PointerMove, pointer);
      }
      break;
    }
    default:
      break;
  }
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

// In window units, which on high-density screens are fewer than the drawable's pixels.
int Window::Width() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int Window::Height() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}

// In real pixels. Where the platform reports a canvas size it wins over SDL's, since the canvas is
// sized outside SDL.
int Window::DrawableWidth() const {
  if (auto canvas = platform::CanvasPixels()) return canvas->x;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::DrawableHeight() const {
  if (auto canvas = platform::CanvasPixels()) return canvas->y;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

// The insets are stored in window units and scaled here to pixels: with a window 400 wide and a
// drawable 800 wide, a left inset of 20 becomes 40. The lower bound of 1 avoids dividing by a zero
// size.
ScreenInsets Window::SafeInsets() const {
  if (insets_ == ScreenInsets{}) return {};
  const float sx = static_cast<float>(DrawableWidth()) / static_cast<float>(std::max(Width(), 1));
  const float sy = static_cast<float>(DrawableHeight()) / static_cast<float>(std::max(Height(), 1));
  return {insets_.Left * sx, insets_.Top * sy, insets_.Right * sx, insets_.Bottom * sy};
}

// Scales to pixels and turns y over, so the origin moves from the top left to the bottom left. In
// a 400x300 window with an 800x600 drawable, 100, 50 becomes 200, (300 - 50) * 2 = 500.
glm::vec2 Window::ScreenPoint(float x, float y) const {
  const float w = static_cast<float>(std::max(Width(), 1));
  const float h = static_cast<float>(std::max(Height(), 1));
  return {x * static_cast<float>(DrawableWidth()) / w, (h - y) * static_cast<float>(DrawableHeight()) / h};
}

// Takes window units and ignores sizes that are not positive. The Resize hook is not called here;
// it follows from SDL's size event when that is pumped.
void Window::Resize(int width, int height) {
  if (width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
}

// SDL returns null while no video driver is running, and a std::string cannot be built from null.
std::string Window::VideoDriver() const {
  const char* name = SDL_GetCurrentVideoDriver();
  return name ? name : "";
}

// Needs the window's context to be current. glGetString gives null on failure, shown as "?"; the
// platform's own GPU name is added only when it has one.
std::string Window::GlDescription() const {
  auto text = [](GLenum what) {
    const GLubyte* s = glGetString(what);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  std::string description = text(GL_VERSION) + " | " + text(GL_RENDERER);
  if (std::string gpu = platform::UnmaskedGpu(); !gpu.empty()) description += " | " + gpu;
  return description;
}

}  // namespace engine
