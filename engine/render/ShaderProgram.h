#pragma once
#include <filesystem>
#include <string>

#include "engine/Result.h"

namespace engine {

/// A linked GLSL program. Needs a current GL context for its whole life.
///
/// Where the driver hands out program binaries and a binary folder is set, a linked program is
/// kept there as the driver's binary, keyed by the driver's own description and the sources, so
/// a later run links it without compiling. A binary the driver refuses (another driver, a
/// damaged file) is compiled from source again and replaced.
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
  /// True when the last Build took the program from the binary folder.
  bool FromBinary() const { return fromBinary_; }

  /// Where linked programs are kept between runs; empty (the default) keeps none. The folder is
  /// made when the first binary is written.
  static void BinaryFolder(const std::filesystem::path& folder);
  static const std::filesystem::path& BinaryFolder();

 private:
  unsigned program_ = 0;
  bool fromBinary_ = false;
};

}  // namespace engine
