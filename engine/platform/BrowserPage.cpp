/*
 * Sizes the canvas's backing store and reads the screen's density, insets and GPU name through
 * emscripten and small pieces of inline JavaScript. FitCanvasToPage writes the store's size and
 * CanvasPixels reads it back later, both through the same selector. PixelRatioChanged keeps its
 * own memory between calls and resizes nothing itself, so its caller has to fit the canvas again.
 * Outside emscripten the same functions are stubs with empty answers.
 */
#include "engine/platform/BrowserPage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#endif

namespace engine::platform {

#ifdef __EMSCRIPTEN__

namespace {

constexpr const char* kCanvas = "#canvas";

// env() is only readable through a style: a fixed, invisible element padded by the insets.
EM_JS(double, SafeAreaInsetOf, (int side), {
  var probe = document.getElementById("herd-safe-area");
  if (!probe) {
    probe = document.createElement("div");
    probe.id = "herd-safe-area";
    probe.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;top:0;left:0;" +
        "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) " +
        "env(safe-area-inset-left)";
    document.body.appendChild(probe);
  }
  var style = getComputedStyle(probe);
  var value = [style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom][side];
  return parseFloat(value) || 0;
});

// The linker cannot see calls made inside a JavaScript body, so the library function has to be
// named here to be kept.
EM_JS_DEPS(herdBrowserPage, "$stringToNewUTF8");
EM_JS(char*, UnmaskedGpuText, (), {
  var gl = typeof GLctx !== "undefined" ? GLctx : null;
  var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
  return stringToNewUTF8(info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "");
});

}  // namespace

std::optional<glm::ivec2> FitCanvasToPage() {
  double cssWidth = 0, cssHeight = 0;
  if (emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS) return std::nullopt;
  cssWidth = std::max(cssWidth, 1.0);
  cssHeight = std::max(cssHeight, 1.0);
  // Area grows with the square of the ratio, hence the root: 540x960 CSS pixels allow 2, so a
  // ratio of 3 is lowered to 2 and gives 1080x1920.
  const double most = std::sqrt(kMostCanvasPixels / (cssWidth * cssHeight));
  const double ratio = std::max(std::min(emscripten_get_device_pixel_ratio(), most), 0.25);
  const glm::ivec2 pixels{static_cast<int>(std::lround(cssWidth * ratio)), static_cast<int>(std::lround(cssHeight * ratio))};
  emscripten_set_canvas_element_size(kCanvas, pixels.x, pixels.y);
  return pixels;
}

bool PixelRatioChanged() {
  // Set on the first call, which therefore has nothing older to differ from.
  static double last = emscripten_get_device_pixel_ratio();
  const double now = emscripten_get_device_pixel_ratio();
  if (now == last) return false;
  last = now;
  return true;
}

std::optional<glm::ivec2> CanvasPixels() {
  int width = 0, height = 0;
  if (emscripten_get_canvas_element_size(kCanvas, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS) return std::nullopt;
  return glm::ivec2{width, height};
}

ScreenInsets SafeAreaInsets() {
  // The indices follow the script's array (left, top, right, bottom), not the CSS padding order.
  return {static_cast<float>(SafeAreaInsetOf(0)), static_cast<float>(SafeAreaInsetOf(1)),
          static_cast<float>(SafeAreaInsetOf(2)), static_cast<float>(SafeAreaInsetOf(3))};
}

std::string UnmaskedGpu() {
  char* text = UnmaskedGpuText();
  std::string name = text ? text : "";
  // The script allocated the text on the C heap, so it is freed here, after the copy.
  std::free(text);
  return name;
}

#else

std::string UnmaskedGpu() { return {}; }
std::optional<glm::ivec2> FitCanvasToPage() { return std::nullopt; }
std::optional<glm::ivec2> CanvasPixels() { return std::nullopt; }
bool PixelRatioChanged() { return false; }
ScreenInsets SafeAreaInsets() { return {}; }

#endif

}  // namespace engine::platform
