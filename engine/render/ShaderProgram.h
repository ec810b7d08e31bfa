#pragma once
#include <string>

#include "engine/Result.h"

namespace engine {

/// A linked GLSL program. Needs a current GL context for its whole life.
class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  /// Compiles and links; fails with the compiler's log, prefixed by `name`.
  Result<void> Build(const std::string& name, const char* vertexSource, const char* fragmentSource);
  void Use() const;
  /// -1 when the program has no active uniform of that name.
  int Uniform(const char* name) const;
  unsigned Id() const { return program_; }
  void Release();

 private:
  unsigned program_ = 0;
};

}  // namespace engine
