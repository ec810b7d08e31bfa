/*
 * Draws one whole frame, the scene's meshes and then the UI over them, and hands it to the window
 * or keeps it offscreen. Attach starts both renderers on the window's GL context and hooks
 * DrawFrame into the application's render stage; Detach undoes all of that. A set window_ means
 * attached, and DrawFrame and Detach both return at once without it. Within a frame the target is
 * bound first, since the meshes, the UI and the final copy all work on that same picture.
 */
#include "engine/render/SceneRenderer.h"

#include "engine/render/Gl.h"

#include <chrono>
#include <exception>

#include "engine/camera/Camera.h"
#include "engine/DetailLevels.h"
#include "engine/Log.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/render/RenderTarget.h"
#include "engine/window/Window.h"

namespace engine {

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() { Detach(); }

Result<void> SceneRenderer::Attach(Window& window, const SceneRendererOptions& options) {
  Detach();
  // Window, application and hooks are recorded only once both renderers are up, so a failed start
  // leaves window_ null and at most the mesh renderer to shut down again.
  if (Result<void> meshes = meshes_.Init(); !meshes) return meshes;
  if (Result<void> ui = ui_.Init(window, options.Ui); !ui) {
    meshes_.Shutdown();
    return ui;
  }
  window_ = &window;
  app_ = &Application::Current();
  options_ = options;
  renderHook_ = app_->AddStageHook(FrameStage::Render, [this] { DrawFrame(); });
  closingListener_ = window.Closing.AddListener([this] { Detach(); });
  app_->ScreenSize({window.DrawableWidth(), window.DrawableHeight()});
  app_->SafeInsets(window.SafeInsets());
  return {};
}

void SceneRenderer::Detach() {
  if (!window_) return;
  // The hook number means something only to the application that gave it out, which may be gone or
  // replaced by now.
  if (Application::Exists() && &Application::Current() == app_) app_->RemoveStageHook(renderHook_);
  window_->Closing.RemoveListener(closingListener_);
  ui_.Shutdown();
  meshes_.Shutdown();
  target_.reset();
  items_.clear();
  window_ = nullptr;
  app_ = nullptr;
}

void SceneRenderer::Options(const SceneRendererOptions& options) {
  // The UI renderer took its options in Attach, so the stored ones are put back over whatever the
  // caller passed.
  const UiRendererOptions ui = options_.Ui;
  options_ = options;
  options_.Ui = ui;
}

void SceneRenderer::CollectDrawItems(const Application& app, std::vector<DrawItem>& out) {
  // Clearing keeps the vector's memory, so a list reused from frame to frame soon stops
  // allocating.
  out.clear();
  app.ForEachActive<MeshRenderer>([&](MeshRenderer& mesh) {
    DrawItem item;
    item.Shape = mesh.shape;
    item.World = mesh.MeshToWorld();
    item.Color = mesh.color;
    item.CastsShadow = mesh.castsShadow;
    item.ReceivesShadow = mesh.receivesShadow;
    item.Unlit = mesh.unlit;
    out.push_back(item);
  });
}

RenderView SceneRenderer::ViewOf(const Camera& camera) {
  RenderView view;
  view.View = camera.ViewMatrix();
  view.Projection = camera.ProjectionMatrix();
  view.ClearColor = camera.clearColor;
  return view;
}

namespace {

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

void SceneRenderer::DrawFrame() {
  if (!window_) return;
  const int width = window_->DrawableWidth();
  const int height = window_->DrawableHeight();
  if (width <= 0 || height <= 0) return;  // minimised
  app_->ScreenSize({width, height});
  app_->SafeInsets(window_->SafeInsets());

  if (options_.Offscreen) {
    if (!target_ || target_->Width() != width || target_->Height() != height) {
      // The old picture is freed before the new one is made, so the two never take up memory
      // together. If creation fails, target_ stays null and the next frame tries again.
      target_ = nullptr;
      Result<std::unique_ptr<RenderTarget>> target = RenderTarget::Create(width, height, options_.OffscreenSamples);
      if (!target) {
        Log::Error("render: " + target.Error());
        return;
      }
      target_ = std::move(*target);
    }
    target_->Bind();
  } else {
    RenderTarget::BindWindow();
  }

  using Clock = std::chrono::steady_clock;
  auto mark = [this] {
    // GL calls may only queue work; without waiting, the clock would show how long queuing took.
    if (options_.MeasureTimes) glFinish();
    return Clock::now();
  };
  const Clock::time_point start = mark();
  const Camera* camera = Camera::Main();
  // Level of detail is a matter of what is drawn, so it is picked only where there is a picture.
  DetailLevels::PickAll();
  CollectDrawItems(*app_, items_);
  if (!camera) items_.clear();  // nothing to see them from
  meshes_.Render(camera ? ViewOf(*camera) : RenderView{}, items_, width, height);
  const Clock::time_point sceneDone = mark();

  ui_.BeginFrame();
  // Caught here so that EndFrame still runs and closes the frame BeginFrame opened.
  try {
    PaintUi.Raise(ui_);
  } catch (const std::exception& e) {
    Log::Error(std::string("render: exception while painting the UI: ") + e.what());
  } catch (...) {
    Log::Error("render: unknown exception while painting the UI");
  }
  ui_.EndFrame();
  const Clock::time_point uiDone = mark();

  const bool presents = options_.Present && (!options_.Offscreen || options_.ShowOffscreen);
  if (presents) {
    if (options_.Offscreen) target_->CopyToWindow();
    window_->SwapBuffers();
  }
  // Without presenting, the UI's end time is used again, which makes the Present timing exactly 0.
  const Clock::time_point presented = presents ? mark() : uiDone;
  timings_ = {Seconds(start, sceneDone), Seconds(sceneDone, uiDone), Seconds(uiDone, presented)};
}

Image SceneRenderer::LastFrame() const {
  if (!target_) return {};
  return target_->ReadPixels();
}

}  // namespace engine
