#include "engine/render/ShaderProgram.h"

#include "engine/render/Gl.h"

#include <vector>

namespace engine {

namespace {

std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  if (program) glGetProgramInfoLog(object, length, nullptr, text.data());
  else glGetShaderInfoLog(object, length, nullptr, text.data());
  std::string log(text.data());
  while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) log.pop_back();
  return log;
}

/// The compiled shader, or the compiler's log.
Result<GLuint> Compile(GLenum stage, const char* preamble, const char* source) {
  GLuint shader = glCreateShader(stage);
  const char* parts[] = {preamble, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::string log = InfoLog(shader, false);
    glDeleteShader(shader);
    return Failure{std::move(log)};
  }
  return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() { Release(); }

void ShaderProgram::Release() {
  if (program_) glDeleteProgram(program_);
  program_ = 0;
}

Result<void> ShaderProgram::Build(const std::string& name, const char* vertexSource,
                                  const char* fragmentSource) {
  Release();
  const char* preamble = GlslPreamble(CurrentGlDialect());
  Result<GLuint> compiledVs = Compile(GL_VERTEX_SHADER, preamble, vertexSource);
  if (!compiledVs) return Failure{name + " vertex shader: " + compiledVs.Error()};
  const GLuint vs = *compiledVs;
  Result<GLuint> compiledFs = Compile(GL_FRAGMENT_SHADER, preamble, fragmentSource);
  if (!compiledFs) {
    glDeleteShader(vs);
    return Failure{name + " fragment shader: " + compiledFs.Error()};
  }
  const GLuint fs = *compiledFs;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::string log = InfoLog(program, true);
    glDeleteProgram(program);
    return Failure{name + " program: " + log};
  }
  program_ = program;
  return {};
}

void ShaderProgram::Use() const { glUseProgram(program_); }

int ShaderProgram::Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace engine
