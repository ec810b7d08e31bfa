/*
 * Runs a Dear ImGui context over an SDL window and hands out painters on its draw lists. Init
 * bakes the fonts, starts the SDL backend, then the GL pass, and last subscribes to the window's
 * events. A frame lasts from BeginFrame to EndFrame, which sends the collected lists to the GL
 * pass. A non-null context_ marks the renderer as running, and inFrame_ gates the painters.
 * Methods that call ImGui make context_ current first, so they act on it whichever context was
 * current before.
 */
#include "engine/render/UiRenderer.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <filesystem>

#include "engine/Content.h"
#include "engine/Log.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawPass.h"
#include "engine/render/UiFontSet.h"
#include "engine/window/Window.h"

namespace engine {

namespace {

/// Sizes the fonts are baked at. [Units: pixels]
constexpr float kBakedSizes[] = {18, 36, 72};

// Adds the sizes in ascending order because UiFontSet::Pick takes the first one at or above the
// asked size: 24 gets the 36 pixel font, while 100 falls back to 72 and is enlarged.
void BakeFonts(ImGuiIO& io, const UiRendererOptions& options, UiFontSet& fonts) {
  auto readable = [](const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
  };
  std::string regular = readable(options.RegularFont) ? options.RegularFont : "";
  std::string bold = readable(options.BoldFont) ? options.BoldFont : "";
  // Either path stands in for the other, so from here on both are set or both are empty, and
  // testing regular alone is enough.
  if (regular.empty()) regular = bold;
  if (bold.empty()) bold = regular;

  if (!regular.empty()) {
    for (float size : kBakedSizes) {
      ImFontConfig config;
      config.OversampleH = size < 30 ? 2 : 1;
      config.OversampleV = 1;
      ImFont* r = io.Fonts->AddFontFromFileTTF(regular.c_str(), size, &config);
      ImFont* b = io.Fonts->AddFontFromFileTTF(bold.c_str(), size, &config);
      // A file can exist and still not load as a font. Clearing the atlas frees the fonts added
      // for earlier sizes, so the lists that point to them are emptied too.
      if (!r || !b) {
        fonts.Regular.clear();
        fonts.Bold.clear();
        io.Fonts->Clear();
        break;
      }
      fonts.Regular.push_back({size, r});
      fonts.Bold.push_back({size, b});
    }
  }
  fonts.TrueType = !fonts.Regular.empty();
  if (!fonts.TrueType) {
    Log::Warning("UI: no TrueType font found (looked for '" + options.RegularFont + "' and '" +
                 options.BoldFont + "'); using the built-in font");
    ImFont* builtIn = io.Fonts->AddFontDefault();
    // Bold stays empty here, and Pick then uses Regular for bold text as well.
    fonts.Regular.push_back({13, builtIn});
  }
}

}  // namespace

UiRenderer::UiRenderer() = default;
UiRenderer::~UiRenderer() { Shutdown(); }

Result<void> UiRenderer::Init(Window& window, const UiRendererOptions& options) {
  Shutdown();
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini left in the working folder
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();

  fonts_ = std::make_unique<UiFontSet>();
  BakeFonts(io, options, *fonts_);

  if (!ImGui_ImplSDL2_InitForOpenGL(window.Handle(), window.GlContext())) {
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    return Failure{"UI: Dear ImGui's SDL backend did not start"};
  }
  drawPass_ = std::make_unique<UiDrawPass>();
  // Comes after BakeFonts because the pass uploads the font atlas. On failure the steps are undone
  // in reverse, and the null context_ makes a later Shutdown return at once.
  if (Result<void> drawing = drawPass_->Init(); !drawing) {
    drawPass_.reset();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    return Failure{"UI: " + drawing.Error()};
  }
  window_ = &window;
  observer_ = window.AddEventObserver([this](const SDL_Event& event) {
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDL2_ProcessEvent(&event);
  });
  return {};
}

void UiRenderer::Shutdown() {
  if (!context_) return;
  ImGui::SetCurrentContext(context_);
  if (inFrame_) ImGui::EndFrame();
  // byContentPath_ holds plain pointers to textures that textures_ owns, so it is emptied first.
  byContentPath_.clear();
  textures_.clear();
  drawPass_.reset();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context_);
  context_ = nullptr;
  fonts_.reset();
  if (window_) window_->RemoveEventObserver(observer_);
  window_ = nullptr;
}

void UiRenderer::BeginFrame() {
  if (!context_ || inFrame_) return;
  ImGui::SetCurrentContext(context_);
  ImGui_ImplSDL2_NewFrame();
  // The drawable may differ from what SDL reports (a browser's canvas is sized by the page).
  ImGuiIO& io = ImGui::GetIO();
  // Replaces the scale the backend has just set: a drawable 1600 wide on an 800 wide display gives
  // 2. A display of zero size is skipped, as it would divide by zero.
  if (io.DisplaySize.x > 0 && io.DisplaySize.y > 0)
    io.DisplayFramebufferScale = {static_cast<float>(window_->DrawableWidth()) / io.DisplaySize.x,
                                  static_cast<float>(window_->DrawableHeight()) / io.DisplaySize.y};
  ImGui::NewFrame();
  inFrame_ = true;
}

void UiRenderer::EndFrame() {
  if (!context_ || !inFrame_) return;
  ImGui::SetCurrentContext(context_);
  ImGui::Render();
  drawPass_->Draw(*ImGui::GetDrawData());
  inFrame_ = false;
}

UiPainter UiRenderer::Background() const {
  if (!context_ || !inFrame_) return {};
  ImGui::SetCurrentContext(context_);
  return UiPainter(ImGui::GetBackgroundDrawList(), fonts_.get());
}

UiPainter UiRenderer::Foreground() const {
  if (!context_ || !inFrame_) return {};
  ImGui::SetCurrentContext(context_);
  return UiPainter(ImGui::GetForegroundDrawList(), fonts_.get());
}

// The pointer returned stays valid until Shutdown, since the map owns the texture and its entries
// are not replaced or removed before then.
const Texture* UiRenderer::LoadTexture(const std::string& path) {
  if (!context_) return nullptr;
  auto found = textures_.find(path);
  if (found != textures_.end()) return found->second.get();
  Result<std::unique_ptr<Texture>> texture = Texture::Load(path);
  if (!texture) Log::Error("UI: " + texture.Error());
  // A failure is kept too, so a missing sprite is reported once, not every frame.
  return textures_.emplace(path, texture ? std::move(*texture) : nullptr).first->second.get();
}

const Texture* UiRenderer::LoadContentTexture(const std::string& contentPath) {
  if (!context_) return nullptr;
  if (auto found = byContentPath_.find(contentPath); found != byContentPath_.end()) return found->second;
  const Texture* texture = LoadTexture(Content::Resolve(contentPath).string());
  // A null result is stored as well, so a failed path is not resolved again.
  byContentPath_.emplace(contentPath, texture);
  return texture;
}

glm::vec2 UiRenderer::DisplaySize() const {
  if (!window_) return {0, 0};
  return {static_cast<float>(window_->Width()), static_cast<float>(window_->Height())};
}

glm::vec2 UiRenderer::FromScreenPoint(glm::vec2 screenPoint) const {
  if (!window_) return screenPoint;
  const float w = static_cast<float>(window_->Width()), h = static_cast<float>(window_->Height());
  const float pw = static_cast<float>(std::max(window_->DrawableWidth(), 1));
  const float ph = static_cast<float>(std::max(window_->DrawableHeight(), 1));
  // Scales drawable pixels to window units and flips y: with an 800x600 window and a 1600x1200
  // drawable, (400, 300) becomes (200, 450).
  return {screenPoint.x * w / pw, h - screenPoint.y * h / ph};
}

bool UiRenderer::HasTrueTypeFont() const { return fonts_ && fonts_->TrueType; }

bool UiRenderer::WantsPointer() const {
  if (!context_) return false;
  ImGui::SetCurrentContext(context_);
  return ImGui::GetIO().WantCaptureMouse;
}

}  // namespace engine
