#pragma once
#include <memory>
#include <span>
#include <string>

#include "engine/Result.h"
#include "engine/render/DrawItem.h"

namespace engine {

/// What the last Render call did; for diagnostics and benchmarks.
struct RenderStats {
  int Items = 0;
  int ShadowCasters = 0;
  int DrawCalls = 0;
  /// Triangles sent, every pass counted (shadows too).
  long Triangles = 0;
};

/// Draws primitives with one directional light and planar shadows onto the floor plane, into
/// whatever framebuffer is bound. Each primitive kind is one vertex array holding many copies
/// of its mesh; the items of a kind go out in one plain draw per pass for each run of that many
/// (their matrices and colours in a uniform block), so the cost grows with the number of kinds
/// rather than of items, also where instanced draws would cost one draw each (software GL).
///
/// Shadows are the casters flattened onto Lighting::ShadowPlaneY along the light, blended once
/// per pixel (the stencil keeps overlapping shadows from darkening twice) and only over
/// receivers. They need no shadow map, so no resolution or bias to tune, and they cost one more
/// cheap pass, which suits software GL.
///
/// Every call needs the GL context that was current at Init.
class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Builds meshes and shaders. Fails with one line when the GL driver refuses.
  Result<void> Init();
  /// Frees the GL objects; the destructor calls it too (with the context still current).
  void Shutdown();
  bool Ready() const;

  /// Clears (when the view asks) and draws the items over a viewport of that many pixels.
  /// Items with a degenerate (zero-volume) matrix are still drawn: they just cover nothing.
  void Render(const RenderView& view, std::span<const DrawItem> items, int viewportWidth,
              int viewportHeight);

  /// Levels of detail of the round primitives; an item gets one by its size on screen and its
  /// shadow the next coarser one.
  static constexpr int kDetailLevels = 4;
  /// Pixels a metre covers at one metre's distance (perspective), or anywhere (orthographic).
  static float PixelsPerMetre(const RenderView& view, int viewportHeight);
  /// The level of detail (0 finest) Render draws the item at.
  static int DetailLevel(const DrawItem& item, const glm::mat4& viewProjection, float pixelsPerMetre);
  /// Divisions around round shapes at a level of detail, as BuildPrimitiveMesh takes them.
  static int DetailSegments(int level);

  const Lighting& Light() const { return light_; }
  void Light(const Lighting& light) { light_ = light; }
  const RenderStats& LastStats() const { return stats_; }

 private:
  struct Gpu;
  std::unique_ptr<Gpu> gpu_;
  Lighting light_;
  RenderStats stats_;
};

}  // namespace engine
