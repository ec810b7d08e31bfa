#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/Result.h"
#include "engine/render/UiPainter.h"

struct ImGuiContext;

namespace engine {

class Texture;
class UiDrawPass;
class Window;

struct UiRendererOptions {
  /// TrueType fonts for regular and bold text; when a file is missing, the other one stands in,
  /// and without either Dear ImGui's built-in font is scaled to the asked size.
  std::string RegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string BoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

/// The 2D layer drawn over the scene with Dear ImGui: owns its context, its SDL backend, the GL
/// pass that draws its lists (UiDrawPass), the fonts and the pictures loaded for the UI. One at a time; it must shut down
/// before its window closes.
///
/// Each frame: BeginFrame, then any number of painter calls (and ImGui widgets, for the
/// diagnostics screen), then EndFrame, which draws into the bound framebuffer.
class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  /// Fails with one line when Dear ImGui's backends cannot start.
  Result<void> Init(Window& window, const UiRendererOptions& options = {});
  void Shutdown();
  bool Ready() const { return context_ != nullptr; }

  void BeginFrame();
  void EndFrame();
  bool InFrame() const { return inFrame_; }

  /// Under Dear ImGui's own windows: where the game's UI elements draw.
  UiPainter Background() const;
  /// Over everything (fades, the pointer's feedback).
  UiPainter Foreground() const;

  /// A picture for the UI, read once and kept by path. Nothing when the file cannot be read;
  /// that is logged once per path.
  const Texture* LoadTexture(const std::string& path);
  /// The same by content path: resolved against the content folder the first time only, so
  /// painting the same sprite every frame allocates nothing.
  const Texture* LoadContentTexture(const std::string& contentPath);

  /// [Units: window coordinates] The area painters cover (the window's size).
  glm::vec2 DisplaySize() const;
  /// A screen point of engine::Input or Camera (drawable pixels, origin bottom left) in the
  /// painters' window coordinates (origin top left).
  glm::vec2 FromScreenPoint(glm::vec2 screenPoint) const;

  /// False when no TrueType font could be read and the built-in one is used.
  bool HasTrueTypeFont() const;
  /// Dear ImGui's own widgets are under the pointer (only the diagnostics screen has any).
  bool WantsPointer() const;
  ImGuiContext* Context() const { return context_; }

 private:
  Window* window_ = nullptr;
  ImGuiContext* context_ = nullptr;
  int observer_ = 0;
  bool inFrame_ = false;
  std::unique_ptr<UiFontSet> fonts_;
  std::unique_ptr<UiDrawPass> drawPass_;
  std::map<std::string, std::unique_ptr<Texture>> textures_;
  std::map<std::string, const Texture*, std::less<>> byContentPath_;
};

}  // namespace engine
