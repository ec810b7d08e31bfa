#pragma once
#include <cstdint>

#include "engine/Result.h"
#include "engine/render/ShaderProgram.h"

struct ImDrawData;

namespace engine {

/// Draws Dear ImGui's finished draw lists with GL: the one GL user of the UI layer. It speaks
/// only what GL 3.3 core and GL ES 3.0 have in common and builds its shader through
/// ShaderProgram, so the UI draws the same in a desktop window and in a browser. Needs the GL
/// context current from Init to Shutdown.
class UiDrawPass {
 public:
  UiDrawPass() = default;
  ~UiDrawPass();
  UiDrawPass(const UiDrawPass&) = delete;
  UiDrawPass& operator=(const UiDrawPass&) = delete;

  /// Builds the program and buffers and uploads the current Dear ImGui context's font atlas
  /// (whose fonts must be added by then). Fails with one line.
  Result<void> Init();
  void Shutdown();

  /// Into the bound framebuffer, scissored per command, blended over what is there. Leaves GL's
  /// initial state for what it changes (no program, vertex array, array buffer or texture bound,
  /// blending, culling, depth, stencil and scissor tests off, the blend function ONE, ZERO),
  /// texture unit 0 active and the viewport over the whole framebuffer; it asks GL nothing.
  void Draw(const ImDrawData& data);

  /// The texture id of plain colour (rects, circles, their outlines): drawn without sampling
  /// any texture, which is most of a software rasteriser's cost for a panel's pixels. Never a
  /// GL texture name (those fit in 32 bits).
  static constexpr std::intptr_t kPlainColour = -1;

 private:
  ShaderProgram program_;
  ShaderProgram plainProgram_;
  int projection_ = -1, plainProjection_ = -1;
  unsigned vao_ = 0, vertices_ = 0, indices_ = 0, font_ = 0;
};

}  // namespace engine
