/*
 * Chooses between the two GL dialects, either before a context exists, from the platform and
 * environment, or afterwards from the context's own version string.
 */
#include "engine/render/Gl.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace engine {

GlDialect PlatformGlDialect() {
#ifdef __EMSCRIPTEN__
  return GlDialect::Es30;
#else
  const char* asked = std::getenv("HERD_GL");
  // Only the exact value "es" selects ES; unset or anything else means desktop.
  return asked && std::string_view(asked) == "es" ? GlDialect::Es30 : GlDialect::Desktop33;
#endif
}

const char* GlDialectName(GlDialect dialect) {
  return dialect == GlDialect::Es30 ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
}

GlDialect CurrentGlDialect() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // A null version string also falls back to desktop.
  return version && std::strncmp(version, "OpenGL ES", 9) == 0 ? GlDialect::Es30 : GlDialect::Desktop33;
}

const char* GlslPreamble(GlDialect dialect) {
  if (dialect == GlDialect::Es30) return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  return "#version 330 core\n";
}

}  // namespace engine
