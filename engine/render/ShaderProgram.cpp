#include "engine/render/ShaderProgram.h"

#include <epoxy/gl.h>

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

GLuint Compile(GLenum stage, const char* source, std::string* log) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    *log = InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() { Release(); }

void ShaderProgram::Release() {
  if (program_) glDeleteProgram(program_);
  program_ = 0;
}

bool ShaderProgram::Build(const std::string& name, const char* vertexSource,
                          const char* fragmentSource, std::string* error) {
  Release();
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, &log);
  if (!vs) {
    if (error) *error = name + " vertex shader: " + log;
    return false;
  }
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, &log);
  if (!fs) {
    glDeleteShader(vs);
    if (error) *error = name + " fragment shader: " + log;
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    if (error) *error = name + " program: " + InfoLog(program, true);
    glDeleteProgram(program);
    return false;
  }
  program_ = program;
  return true;
}

void ShaderProgram::Use() const { glUseProgram(program_); }

int ShaderProgram::Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace engine
