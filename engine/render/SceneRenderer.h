#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Event.h"
#include "engine/Result.h"
#include "engine/image/Image.h"
#include "engine/render/DrawItem.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiRenderer.h"

namespace engine {

class Camera;
class RenderTarget;
class Window;

struct SceneRendererOptions {
  /// Frames go into an offscreen picture the size of the window (read with LastFrame) and the
  /// window is never swapped: for screenshots, whatever the window system does with a hidden
  /// window.
  bool Offscreen = false;
  /// Multisampling of the offscreen picture (the window's own comes from WindowOptions).
  int OffscreenSamples = 4;
  /// With Offscreen: the finished picture is also copied to the window, which then swaps, so a
  /// scripted run can be watched while its frames stay readable.
  bool ShowOffscreen = false;
  /// False: frames are drawn but never reach the window (no copy, no swap), as a benchmark's
  /// un-shown frames.
  bool Present = true;
  /// Each part of a frame waits for the GPU to finish before its time is taken (LastTimings):
  /// for benchmarks only, since it stalls the pipeline.
  bool MeasureTimes = false;
  UiRendererOptions Ui;
};

/// [Units: s] Wall-clock time of the parts of one drawn frame.
struct FrameTimings {
  double Scene = 0;
  double Ui = 0;
  /// Copying to the window and swapping (vsync waits included).
  double Present = 0;
};

/// Draws the loaded scenes and the UI into a window in the frame's render step. The program
/// that opens a window attaches it (`GetService<SceneRenderer>().Attach(window)`); headless runs
/// never do, so they draw nothing and touch no GL.
///
/// Each render step: the application's screen size becomes the window's drawable size; every
/// active and enabled MeshRenderer of the loaded scenes is drawn from Camera::Main() (without
/// one, only the default clear colour); then a UI frame, in which PaintUi runs; then the window
/// swaps (not offscreen). Pump the window's events before each Application::Step.
class SceneRenderer : public Service {
 public:
  SceneRenderer();
  ~SceneRenderer() override;

  /// Sets up the renderers on the window's GL context (current on this thread) and hooks the
  /// render step. Fails with one line when GL or the UI cannot start; nothing is hooked then.
  Result<void> Attach(Window& window, const SceneRendererOptions& options = {});
  /// Unhooks and frees the GL objects. Runs by itself when the window closes.
  void Detach();
  bool Attached() const { return window_ != nullptr; }

  const SceneRendererOptions& Options() const { return options_; }
  /// Changes how the next frames are drawn and presented (the UI's options stay those of Attach).
  void Options(const SceneRendererOptions& options);

  /// One frame drawn now; the render step calls it.
  void DrawFrame();
  /// The last frame drawn offscreen, top row first; empty when drawing to the window.
  Image LastFrame() const;

  /// UI elements paint here, once per drawn frame, in the order they listen. An exception
  /// escaping a listener is logged and the frame goes on.
  Event<UiRenderer&> PaintUi;

  Renderer& Meshes() { return meshes_; }
  UiRenderer& Ui() { return ui_; }
  /// The parts of the last drawn frame; GPU work is only counted in with MeasureTimes.
  const FrameTimings& LastTimings() const { return timings_; }
  /// What the last frame drew (for diagnostics and tests).
  const std::vector<DrawItem>& LastItems() const { return items_; }

  /// The draw items of every active and enabled MeshRenderer of the loaded scenes, in
  /// creation order.
  static void CollectDrawItems(const Application& app, std::vector<DrawItem>& out);
  static RenderView ViewOf(const Camera& camera);

 private:
  Window* window_ = nullptr;
  Application* app_ = nullptr;
  SceneRendererOptions options_;
  int renderHook_ = 0;
  int closingListener_ = 0;
  Renderer meshes_;
  UiRenderer ui_;
  std::unique_ptr<RenderTarget> target_;
  std::vector<DrawItem> items_;
  FrameTimings timings_;
};

}  // namespace engine
