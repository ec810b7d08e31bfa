#pragma once
#include <cstdint>

namespace engine {

/// The two GL languages the renderer and the UI speak: desktop OpenGL 3.3 core natively, and
/// OpenGL ES 3.0 (WebGL 2 in a browser). Both draw the same picture with the same calls; only
/// the shaders' first lines differ.
enum class GlDialect : std::uint8_t { Desktop33, Es30 };

/// What the window asks for when nothing else is said: GL ES 3.0 in a browser, GL 3.3 core
/// elsewhere. Natively HERD_GL=es asks for GL ES 3.0, so the browser's dialect runs (and is
/// tested) on Mesa too.
GlDialect PlatformGlDialect();

/// "OpenGL 3.3 core" or "OpenGL ES 3.0".
const char* GlDialectName(GlDialect dialect);

}  // namespace engine
