#pragma once
#include <memory>
#include <string>

#include "engine/Result.h"
#include "engine/image/Image.h"

namespace engine {

/// An offscreen framebuffer (color, depth and stencil), multisampled when asked. Screenshots
/// and tests draw here, so what they read never depends on the window system showing the window.
class RenderTarget {
 public:
  /// `samples` above the driver's limit are lowered to it; 0 or 1 means no multisampling.
  /// Fails for a size that is not positive or a framebuffer the driver cannot complete.
  static Result<std::unique_ptr<RenderTarget>> Create(int width, int height, int samples = 4);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  /// Makes it the framebuffer drawn to, with a viewport covering it.
  void Bind() const;
  /// Goes back to drawing into the window.
  static void BindWindow();

  /// The picture drawn so far, top row first, alpha forced to opaque (a screenshot has no
  /// see-through pixels). Leaves this target bound for drawing.
  Image ReadPixels() const;

  /// Copies the picture (resolved when multisampled) onto the window's framebuffer, from its
  /// bottom-left corner. The window's framebuffer must not be multisampled. Leaves the window
  /// bound.
  void CopyToWindow() const;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Samples() const { return samples_; }

 private:
  RenderTarget() = default;
  int width_ = 0, height_ = 0, samples_ = 0;
  unsigned drawFramebuffer_ = 0, color_ = 0, depth_ = 0;
  /// The single-sampled copy multisampled pictures are resolved into before reading.
  unsigned resolveFramebuffer_ = 0, resolveColor_ = 0;
};

}  // namespace engine
