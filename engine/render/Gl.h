#pragma once
// The one place that names GL's header. Natively the entry points come through libepoxy; in
// the browser emscripten's GL ES 3.0 header maps them onto WebGL 2.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include "engine/render/GlDialect.h"

namespace engine {

/// The dialect of the context current on this thread, read from its version string (GL ES
/// contexts, WebGL 2 included, start it with "OpenGL ES").
GlDialect CurrentGlDialect();

/// The lines a shader source starts with in `dialect`: its #version and, for GL ES, the
/// default precisions (highp, so both dialects compute alike). Sources are written once, in the
/// common subset of GLSL 3.30 and GLSL ES 3.00, without a #version line.
const char* GlslPreamble(GlDialect dialect);

}  // namespace engine
