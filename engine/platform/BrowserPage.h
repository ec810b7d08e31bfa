#pragma once
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ScreenInsets.h"

/// What the game asks of the page around its canvas in a browser. Natively there is no page:
/// every call answers "nothing" and the window system does the work.
namespace engine::platform {

/// [Units: pixels] The most the canvas's backing store holds: the interface's reference size
/// (1080x1920). A phone at three device pixels per CSS pixel would otherwise fill more than
/// twice that every frame for no sharper interface, which is where its frame rate drops.
inline constexpr double kMostCanvasPixels = 1080.0 * 1920.0;

/// Sizes the canvas's backing store to its CSS size times the device pixel ratio, the ratio
/// lowered so the store holds at most kMostCanvasPixels, and returns that size. Run at start
/// and after every resize (a rotation is one). Natively nothing.
std::optional<glm::ivec2> FitCanvasToPage();

/// True when the device pixel ratio differs from what the last call (or the first) saw: a zoom,
/// or the window moved to a screen of another density, which may leave the page's CSS size as
/// it was, so no resize arrives. Cheap (no style or GL query): call it every frame. Natively
/// false.
bool PixelRatioChanged();

/// The canvas's backing store, as FitCanvasToPage left it. Natively nothing.
std::optional<glm::ivec2> CanvasPixels();

/// The page's safe-area insets (CSS env(safe-area-inset-*), non-zero when the page's viewport
/// covers the whole screen), in CSS pixels, which are the window's coordinates. All zero
/// natively. Reads styles: call it when the size changes, not every frame.
ScreenInsets SafeAreaInsets();

/// The GPU behind the page's WebGL as the browser names it to the page on request
/// (WEBGL_debug_renderer_info; GL_RENDERER itself only says "WebKit WebGL"), e.g. one naming
/// SwiftShader, a software rasteriser. Empty natively, or when the browser does not tell.
std::string UnmaskedGpu();

}  // namespace engine::platform
