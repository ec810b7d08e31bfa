/*
 * Builds GLSL programs, from a kept driver binary where one fits and from source otherwise. Build
 * makes a key out of the driver's strings and the sources, tries LinkFromBinary with it, and on
 * refusal compiles, links and passes the result to StoreBinary for the next run. The key's hash
 * names the file, while the whole key inside the file decides whether it fits. Trouble with a kept
 * binary is never an error to the caller; only compiling or linking from source can make Build
 * fail.
 */
#include "engine/render/ShaderProgram.h"

#include "engine/render/Gl.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/Log.h"

namespace engine {

namespace {

// A static inside a function is constructed at its first use, so the folder can be set at any
// point of start-up, even from another file's static initialiser.
std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

/// What a kept binary is valid for: the driver (vendor, renderer, version strings) and the
/// exact sources, preamble included.
std::string BinaryKey(const char* preamble, const char* vertexSource, const char* fragmentSource) {
  std::string key;
  for (GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    // glGetString returns null on an error, and appending a null pointer to a string is undefined.
    key += text ? text : "";
    key += '\n';
  }
  for (const char* part : {preamble, vertexSource, fragmentSource}) {
    key += part;
    // The terminator marks where each part ends, so text moved from one source to the next gives
    // another key: "ab" with "c" differs from "a" with "bc".
    key += '\0';
  }
  return key;
}

// Gives a short file name for a key of any length. The cast matters: where char is signed, a byte
// above 127 would be sign-extended and flip the upper bits of the hash too.
std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

/// Program binaries where the driver offers at least one format (never in a browser: WebGL
/// has none).
bool DriverKeepsBinaries() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  // Desktop GL has program binaries in its core from 4.1 (41 here); below that the extension must
  // be present, or the query further down would itself be a GL error.
  if (CurrentGlDialect() == GlDialect::Desktop33 && epoxy_gl_version() < 41 &&
      !epoxy_has_gl_extension("GL_ARB_get_program_binary"))
    return false;
  // A driver may know the calls and still offer no format, in which case nothing can be stored.
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats > 0;
#endif
}

/// A kept binary's file: a header line naming the format, the key (so a hash collision or a
/// changed driver is seen), then the driver's bytes.
constexpr char kMagic[8] = {'h', 'e', 'r', 'd', 'p', 'r', 'g', '1'};

// Sixteen hex digits, ".bin" and the terminator take 21 characters, well within the buffer.
std::filesystem::path BinaryPath(const std::string& key) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(Fnv1a(key)));
  return Folder() / name;
}

/// Links `program` from its kept binary; false when there is none or the driver refuses it.
bool LinkFromBinary(GLuint program, const std::string& key) {
#ifdef __EMSCRIPTEN__
  (void)program, (void)key;
  return false;
#else
  std::ifstream in(BinaryPath(key), std::ios::binary);
  if (!in) return false;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 8 bytes of magic and two 32-bit numbers, so 16 bytes come before the key.
  const std::size_t header = sizeof kMagic + sizeof(std::uint32_t) * 2;
  if (bytes.size() < header || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  std::uint32_t format = 0, keySize = 0;
  std::memcpy(&format, bytes.data() + sizeof kMagic, sizeof format);
  std::memcpy(&keySize, bytes.data() + sizeof kMagic + sizeof format, sizeof keySize);
  // The order of the tests keeps the comparison inside the buffer: the sizes must fit before the
  // key's bytes are looked at. At least one byte must follow the key, so with a key of 900 bytes a
  // file of 916 is refused and one of 917 goes on to the driver.
  if (keySize != key.size() || bytes.size() <= header + keySize ||
      std::memcmp(bytes.data() + header, key.data(), keySize) != 0)
    return false;
  const char* binary = bytes.data() + header + keySize;
  glProgramBinary(program, format, binary, static_cast<GLsizei>(bytes.size() - header - keySize));
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  while (glGetError() != GL_NO_ERROR) {
  }  // a refused binary may leave an error: it is answered by compiling
  return ok == GL_TRUE;
#endif
}

/// Keeps the linked `program` for later runs; a failure costs only the next run's compiling.
void StoreBinary(GLuint program, const std::string& key) {
#ifdef __EMSCRIPTEN__
  (void)program, (void)key;
#else
  GLint length = 0;
  // The length is 0 when the driver has no binary to give for this program.
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  std::vector<char> binary(static_cast<std::size_t>(length));
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, binary.data());
  if (written <= 0) return;
  std::error_code error;
  std::filesystem::create_directories(Folder(), error);
  const std::filesystem::path path = BinaryPath(key);
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // Fixed 32-bit fields in the machine's own byte order, which LinkFromBinary copies back out
    // the same way.
    const auto format32 = static_cast<std::uint32_t>(format);
    const auto keySize = static_cast<std::uint32_t>(key.size());
    out.write(kMagic, sizeof kMagic);
    out.write(reinterpret_cast<const char*>(&format32), sizeof format32);
    out.write(reinterpret_cast<const char*>(&keySize), sizeof keySize);
    out.write(key.data(), static_cast<std::streamsize>(key.size()));
    out.write(binary.data(), written);
    // Flushing brings out errors that buffering would hide, such as a full disk; a file that never
    // opened ends up here as well. The stream is closed before the removal because Windows does
    // not delete an open file.
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(temporary, error);
      static std::filesystem::path warned;  // once per folder, not once per program
      if (warned != Folder()) Log::Warning("render: cannot keep shader programs in " + Folder().string());
      warned = Folder();
      return;
    }
  }
  // Renamed into place whole, so a reader never meets half a file.
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
#endif
}

// The reported length counts the terminator and is 0 without a log. At least one zero byte is
// allocated, so the text can always be read as a C string and is then simply empty.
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
  // GL compiles the two strings as one text, preamble first; with no lengths given, each must end
  // in a zero byte.
  const char* parts[] = {preamble, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // The log belongs to the shader object, so it is read before that is deleted.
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
  // Zero means no program, so Release can be called repeatedly: Build calls it first and the
  // destructor calls it last.
  program_ = 0;
}

void ShaderProgram::BinaryFolder(const std::filesystem::path& folder) { Folder() = folder; }
const std::filesystem::path& ShaderProgram::BinaryFolder() { return Folder(); }

Result<void> ShaderProgram::Build(const std::string& name, const char* vertexSource,
                                  const char* fragmentSource) {
  Release();
  const char* preamble = GlslPreamble(CurrentGlDialect());
  // Without a folder or driver support the key stays empty, and neither reading nor storing is
  // tried.
  const bool keep = !Folder().empty() && DriverKeepsBinaries();
  const std::string key = keep ? BinaryKey(preamble, vertexSource, fragmentSource) : std::string();
  if (keep) {
    const GLuint program = glCreateProgram();
    if (LinkFromBinary(program, key)) {
      program_ = program;
      fromBinary_ = true;
      return {};
    }
    // The refused program object is dropped, and compiling starts with a fresh one.
    glDeleteProgram(program);
  }
  fromBinary_ = false;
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
#ifndef __EMSCRIPTEN__
  // The hint takes effect at the next link, so it has to come before glLinkProgram; without it the
  // driver may have no binary to return afterwards.
  if (keep) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
  glLinkProgram(program);
  // Both shaders are still attached, so GL only marks them here and frees them together with the
  // program.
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
  if (keep) StoreBinary(program, key);
  return {};
}

void ShaderProgram::Use() const { glUseProgram(program_); }

int ShaderProgram::Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace engine
