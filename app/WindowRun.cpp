#include "app/WindowRun.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "app/NewCount.h"
#include "app/Script.h"
#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/platform/FrameLoop.h"
#include "engine/platform/Platform.h"

#ifdef HERD_WINDOW
#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/audio/AudioOutput.h"
#include "engine/audio/Mixer.h"
#include "engine/render/Gl.h"
#include "engine/render/ShaderProgram.h"
#include "engine/Prefs.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/UiPaint.h"
#include "engine/window/Window.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace herd {

#ifdef HERD_WINDOW

namespace {

/// [Units: s] Longer frames (a stall, a dragged window) are played as this long, so the
/// simulation never leaps.
constexpr float kLongestFrame = 1.0f / 15.0f;

std::optional<engine::Key> KeyOf(int keycode) {
  switch (keycode) {
    case SDLK_F1: return engine::Key::F1;
    case SDLK_ESCAPE: return engine::Key::Escape;
    case SDLK_SPACE: return engine::Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return engine::Key::Enter;
    case SDLK_LEFT: return engine::Key::Left;
    case SDLK_RIGHT: return engine::Key::Right;
    case SDLK_UP: return engine::Key::Up;
    case SDLK_DOWN: return engine::Key::Down;
    case SDLK_r: return engine::Key::R;
    case SDLK_p: return engine::Key::P;
    default: return std::nullopt;
  }
}

/// Mesa's rasterisers that run on the CPU, and the one browsers fall back on without a GPU.
bool SoftwareRenderer(const std::string& glDescription) {
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "SwiftShader"})
    if (glDescription.find(name) != std::string::npos) return true;
  return false;
}

/// SDL (through D-Bus) and Mesa keep a few blocks for the whole process once a window exists
/// and has drawn, and never free them. Sanitizer builds open the window, draw a first frame and
/// close the window with the leak checker paused so those stay out of its report; the game's
/// own work in between is checked.
struct LeakCheckPause {
  LeakCheckPause() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
  }
  ~LeakCheckPause() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
};

/// glibc hands the free top of the heap back to the system and maps big blocks afresh, and a GL
/// driver frees and makes its buffers every frame: that is page faults every frame. The heap
/// keeps what it once had instead.
void KeepHeap() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
}

}  // namespace

struct WindowRun::Impl {
  engine::Application& app;
  Options options;
  std::vector<ScriptStep> script;
  std::unique_ptr<engine::Window> window;
  engine::SceneRenderer* renderer = nullptr;
  int pumpHook = 0;
  /// Nothing without a sound device, and in timed or picture-only runs.
  std::unique_ptr<engine::AudioOutput> audio;
  /// Multisampling the picture is drawn with.
  int samples = 0;

  Impl(engine::Application& a, const Options& o) : app(a), options(o) {}

  ~Impl() {
    if (pumpHook) app.RemoveStageHook(pumpHook);
    audio.reset();
    // The window's closing detaches the renderer while the GL context still exists.
    const LeakCheckPause pause;
    window.reset();
  }

  bool Scripted() const { return !options.script.empty() || !options.screenshot.empty() || options.benchFrames > 0; }
  /// Screenshots and benchmarks are never shown (showing costs a copy to the window system).
  bool Hidden() const { return options.benchFrames > 0 || !options.screenshot.empty(); }

  void HookInput() {
    engine::WindowHooks& hooks = window->Hooks();
    engine::Window* w = window.get();
    auto primary = [](const engine::PointerEvent& e) { return e.Button == engine::PointerButton::Primary; };
    hooks.PointerDown = [w, primary](const engine::PointerEvent& e) {
      if (primary(e)) engine::Input::QueuePointerDown(w->ScreenPoint(e.X, e.Y));
    };
    hooks.PointerUp = [w, primary](const engine::PointerEvent& e) {
      if (primary(e)) engine::Input::QueuePointerUp(w->ScreenPoint(e.X, e.Y));
    };
    hooks.PointerMove = [w](const engine::PointerEvent& e) { engine::Input::QueuePointerMove(w->ScreenPoint(e.X, e.Y)); };
    hooks.KeyDown = [](int keycode) {
      if (auto key = KeyOf(keycode)) engine::Input::QueueKey(*key, true);
    };
    engine::Application* application = &app;
    hooks.FocusLost = [application] { application->Pause(true); };
    hooks.Hidden = [application] { application->Pause(true); };
    hooks.KeyUp = [](int keycode) {
      if (auto key = KeyOf(keycode)) engine::Input::QueueKey(*key, false);
    };
  }

  /// Play's clock between frames.
  std::chrono::steady_clock::time_point lastFrame;
  float frameTime = 1.0f / 60.0f;
  int played = 0;

  /// One displayed frame of play: the game steps by the time the last frame took. False once
  /// play is over (the window closed, or `frames` frames played).
  bool PlayFrame() {
    using Clock = std::chrono::steady_clock;
    if (app.QuitRequested() || (options.frames > 0 && played >= options.frames)) return false;
    app.Step(frameTime);
    ++played;
    if (played == 1) {
      // Start-up is measured to here (bench/StartupBench.cpp): the first frame of the scene shown.
      glFinish();
      engine::Log::Info("window: first scene frame shown");
    }
    // The sound device opens once the first frame is on screen: finding it can take longer than
    // the frame (ALSA walks its cards), and what the mixer was asked to play waits for it.
    if (played == 1 && !audio) audio = engine::AudioOutput::Open(engine::Mixer::Current());
    // Without vsync (or with a rate asked for) native frames are paced by sleeping; a browser's
    // are paced by its animation frames.
    const int rate = app.TargetFrameRate();
    if (!engine::platform::kBrowser && rate > 0)
      std::this_thread::sleep_until(lastFrame + std::chrono::duration<double>(1.0 / rate));
    const Clock::time_point now = Clock::now();
    frameTime = std::clamp(std::chrono::duration<float>(now - lastFrame).count(), 1.0f / 1000.0f, kLongestFrame);
    lastFrame = now;
    return true;
  }

  int Play() {
    lastFrame = std::chrono::steady_clock::now();
    engine::platform::RunFrameLoop([this] { return PlayFrame(); });
    return 0;
  }

  /// Where the frame time of a run of benchmark frames went.
  struct BenchTally {
    double total = 0, scene = 0, ui = 0, present = 0, triangles = 0;
    /// [Units: s] Processor time of every thread (the driver's too): less moved by a loaded
    /// machine than the wall clock.
    double cpu = 0;
    size_t items = 0, allocations = 0;
    int frames = 0;
  };

  /// Blocks of frames alternate between the window hidden, each frame drawn and finished but
  /// never presented (the GL work alone, split into its passes), and the window shown, each
  /// frame timed to the end of its swap as a player waits for it. A block's first frame only
  /// settles the switch and is not counted. Without a display there are hidden frames only.
  int Bench() {
    using Clock = std::chrono::steady_clock;
    constexpr int kBlock = 30;
    const std::string driver = window->VideoDriver();
    const bool canShow = driver != "offscreen" && driver != "dummy";
    const engine::SceneRendererOptions scripted = renderer->Options();
    BenchTally hidden, shown;
    const int frames = options.benchFrames;
    for (int block = 0; (hidden.frames < frames || (canShow && shown.frames < frames)) && !app.QuitRequested();
         ++block) {
      const bool show = canShow && (block % 2 == 1 || hidden.frames >= frames);
      BenchTally& tally = show ? shown : hidden;
      if (tally.frames >= frames) continue;
      if (show) SDL_ShowWindow(window->Handle());
      else SDL_HideWindow(window->Handle());
      engine::SceneRendererOptions drawing = scripted;
      // As play draws: into the window itself unless multisampled.
      drawing.Offscreen = samples > 1;
      drawing.ShowOffscreen = show;
      drawing.Present = show;
      // Shown frames are timed whole: a finish after each pass would keep the driver from
      // overlapping them.
      drawing.MeasureTimes = !show;
      renderer->Options(drawing);
      app.Step(kScriptFrame);
      glFinish();
      for (int i = 0; i < kBlock && tally.frames < frames && !app.QuitRequested(); ++i) {
        const size_t newCalls = herd::app::NewCalls();
        herd::app::RecordNewSites(true);
        const Clock::time_point start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        app.Step(kScriptFrame);
        if (show) glFinish();
        tally.total += std::chrono::duration<double>(Clock::now() - start).count();
        tally.cpu += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        herd::app::RecordNewSites(false);
        tally.allocations += herd::app::NewCalls() - newCalls;
        const engine::FrameTimings& t = renderer->LastTimings();
        tally.scene += t.Scene;
        tally.ui += t.Ui;
        tally.present += t.Present;
        tally.items += renderer->LastItems().size();
        tally.triangles += static_cast<double>(renderer->Meshes().LastStats().Triangles);
        ++tally.frames;
      }
    }
    renderer->Options(scripted);
    if (hidden.frames == 0) return 0;
    const double ms = 1000.0 / hidden.frames;
    const double simulation = hidden.total - hidden.scene - hidden.ui;
    std::printf("bench: %d frames at %dx%d, %d samples, %.1f draw items per frame (%s)\n", hidden.frames,
                window->DrawableWidth(), window->DrawableHeight(), samples,
                static_cast<double>(hidden.items) / hidden.frames, window->GlDescription().c_str());
    std::printf(" hidden, not presented (each pass finished):\n");
    std::printf("  simulation  %7.2f ms\n", simulation * ms);
    std::printf("  scene       %7.2f ms  (%.0f triangles)\n", hidden.scene * ms, hidden.triangles / hidden.frames);
    std::printf("  ui          %7.2f ms\n", hidden.ui * ms);
    std::printf("  frame       %7.2f ms  (%.1f frames/s; processor %.2f ms)\n", hidden.total * ms,
                hidden.frames / std::max(hidden.total, 1e-9), hidden.cpu * ms);
    std::printf("  allocations %7.2f per frame (operator new)\n", static_cast<double>(hidden.allocations) / hidden.frames);
    if (shown.frames > 0) {
      const double shownMs = 1000.0 / shown.frames;
      std::printf(" shown, to the end of the swap (%d frames):\n", shown.frames);
      std::printf("  frame       %7.2f ms  (%.1f frames/s; processor %.2f ms)\n", shown.total * shownMs,
                  shown.frames / std::max(shown.total, 1e-9), shown.cpu * shownMs);
      std::printf("  allocations %7.2f per frame (operator new)\n", static_cast<double>(shown.allocations) / shown.frames);
    } else {
      std::printf(" shown: no display to show the window on (%s video driver)\n", driver.c_str());
    }
    std::fflush(stdout);
    return 0;
  }

  int Run() {
    if (!Scripted()) return Play();
    auto capture = [this] { return renderer->LastFrame(); };
    if (!script.empty()) {
      if (auto played = RunScript(app, script, capture); !played) {
        std::fprintf(stderr, "%s\n", played.Error().c_str());
        return 1;
      }
    }
    if (!options.screenshot.empty()) {
      app.RunFrames(std::max(options.frames, 1), kScriptFrame);
      if (auto saved = engine::Image::SavePng(renderer->LastFrame(), options.screenshot); !saved) {
        std::fprintf(stderr, "herd: %s\n", saved.Error().c_str());
        return 1;
      }
    } else if (options.frames > 0) {
      app.RunFrames(options.frames, kScriptFrame);
    }
    if (options.benchFrames > 0) return Bench();
    return 0;
  }
};


engine::Result<std::unique_ptr<WindowRun>> WindowRun::Open(engine::Application& app, const Options& options) {
  KeepHeap();
  const LeakCheckPause pause;
  auto impl = std::make_unique<Impl>(app, options);
  if (!options.script.empty()) {
    auto steps = LoadScript(options.script);
    if (!steps) return engine::Failure{steps.Error()};
    impl->script = std::move(*steps);
  }
  engine::WindowOptions windowOptions = engine::WindowOptions::PhonePortrait();
  if (options.width > 0) {
    windowOptions.Width = options.width;
    windowOptions.Height = options.height;
  }
  const bool scripted = impl->Scripted();
  windowOptions.Hidden = impl->Hidden();
  windowOptions.Vsync = !scripted;
  // The window's own framebuffer is never multisampled: multisampled frames are drawn into an
  // offscreen target and resolved into it, so how many samples a frame gets can be decided once
  // the renderer is known, without opening the window again.
  windowOptions.Samples = 0;
  windowOptions.Resizable = !scripted;
  auto opened = engine::Window::Open(windowOptions);
  if (!opened) return engine::Failure{"herd: " + opened.Error()};
  impl->window = std::move(*opened);
  engine::Log::Info(std::string("window: ") + engine::GlDialectName(impl->window->Dialect()) + " asked, got " +
                    impl->window->GlDescription());
  // Multisampling multiplies a software rasteriser's pixel work (4 samples: about a third of
  // the frame rate): whatever is watched or timed there goes without it unless asked, play, a
  // shown script and the benchmark alike. Hidden screenshots keep it: no one waits for them.
  int samples = options.samples.value_or(4);
  const bool watchedOrTimed = !windowOptions.Hidden || options.benchFrames > 0;
  if (!options.samples && watchedOrTimed && SoftwareRenderer(impl->window->GlDescription())) samples = 0;
  engine::SceneRendererOptions rendererOptions;
  // Scripted frames are always drawn offscreen, so their pictures can be read back.
  rendererOptions.Offscreen = scripted || samples > 1;
  rendererOptions.ShowOffscreen = rendererOptions.Offscreen && !windowOptions.Hidden;
  rendererOptions.OffscreenSamples = samples;
  impl->samples = samples > 1 ? samples : 0;
  rendererOptions.MeasureTimes = options.benchFrames > 0;
  // Linked programs are kept beside the preferences; a second process on the folder writes nothing.
  if (engine::Prefs::OwnsDataFolder() && !engine::Prefs::DataFolder().empty())
    engine::ShaderProgram::BinaryFolder(engine::Prefs::DataFolder() / "shader-cache");
  impl->renderer = &app.GetService<engine::SceneRenderer>();
  if (auto attached = impl->renderer->Attach(*impl->window, rendererOptions); !attached)
    return engine::Failure{"herd: cannot draw into the window: " + attached.Error()};
  engine::UiPaint::Install(*impl->renderer);
  // The first frame (before the scene loads) shows the clear colour and warms up the driver.
  impl->renderer->DrawFrame();
  if (!scripted) impl->HookInput();
  if (scripted && options.benchFrames == 0 && !impl->Hidden())
    impl->audio = engine::AudioOutput::Open(engine::Mixer::Current());
  // Pumped after drawing, whoever steps the frames: what arrives is sampled at the next frame.
  // A script's fixed frames are held to the clock only when asked (its sound is then heard as
  // played); otherwise they go as fast as they can.
  engine::Window* window = impl->window.get();
  const bool paced = options.realtime && !options.script.empty();
  impl->pumpHook = app.AddStageHook(engine::FrameStage::Render,
                                    [window, &app, paced, next = std::chrono::steady_clock::time_point{}]() mutable {
                                      if (!window->PumpEvents()) app.RequestQuit();
                                      if (!paced) return;
                                      const auto now = std::chrono::steady_clock::now();
                                      if (next < now) next = now;
                                      next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(kScriptFrame));
                                      std::this_thread::sleep_until(next);
                                    });
  return std::unique_ptr<WindowRun>(new WindowRun(std::move(impl)));
}

#else

struct WindowRun::Impl {
  int Run() { return 0; }
};

engine::Result<std::unique_ptr<WindowRun>> WindowRun::Open(engine::Application&, const Options&) {
  return engine::Failure{"herd: this build has no window (HERD_WINDOW is off); use --headless"};
}

#endif

WindowRun::WindowRun(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowRun::~WindowRun() = default;
int WindowRun::Run() { return impl_->Run(); }

}  // namespace herd
