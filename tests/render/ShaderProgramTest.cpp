/*
 * Checks that shader programs are kept on disk as driver binaries and that every fault in that
 * cache falls back to compiling. Each test points the class-wide binary folder at a temporary
 * directory, builds programs from small sources, and asks whether they came from a binary. Drawing
 * a flat colour into a tiny target then shows that a program really works, whichever way it was
 * made. All of it needs a current GL context, which SetUp provides.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Gl.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/ShaderProgram.h"
#include "render/GlTestContext.h"
#include "support/AppFixture.h"

namespace {

// Positions are passed straight through as clip coordinates, so the drawing needs no matrices.
const char* kVertex = R"(layout(location = 0) in vec2 aPosition;
void main() { gl_Position = vec4(aPosition, 0.0, 1.0); }
)";
const char* kFragment = R"(uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// A missing folder counts as an empty one; without the check, directory_iterator would throw.
std::vector<std::filesystem::path> Files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  if (std::filesystem::exists(folder))
    for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path());
  return out;
}

// A GL driver may report zero binary formats, and then there is nothing to keep. Needs a current
// context.
bool DriverKeepsBinaries() {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats > 0;
}

/// The colour the program fills a 4x4 target with, uColor set to `rgba`.
std::vector<std::uint8_t> Fill(const engine::ShaderProgram& program, const float (&rgba)[4]) {
  auto target = engine::RenderTarget::Create(4, 4, 0);
  EXPECT_TRUE(target);
  (*target)->Bind();
  // The context is shared between tests, so state left on by another could clip, blend or reject
  // the fill.
  for (GLenum flag : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST}) glDisable(flag);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GLuint vao = 0, buffer = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &buffer);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // One triangle with corners (-1,-1), (3,-1) and (-1,3) covers the whole clip square from -1 to
  // 1, so every pixel is filled.
  const float corners[] = {-1, -1, 3, -1, -1, 3};
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  program.Use();
  glUniform4fv(program.Uniform("uColor"), 1, rgba);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glUseProgram(0);
  glBindVertexArray(0);
  glDeleteBuffers(1, &buffer);
  glDeleteVertexArrays(1, &vao);
  // Read before the window is bound again, and after the drawing objects are released, which does
  // not affect finished drawing.
  const engine::Image picture = (*target)->ReadPixels();
  engine::RenderTarget::BindWindow();
  // The fill is uniform, so the first pixel's four bytes stand for the picture.
  return {picture.Rgba.begin(), picture.Rgba.begin() + 4};
}

class ShaderProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HERD_REQUIRE_GL();
    herd::test::MakeSharedGlCurrent();
    engine::ShaderProgram::BinaryFolder(folder.Path() / "shader-cache");
  }
  // The folder is shared by the whole class, so it is cleared here; otherwise later tests would go
  // on using this one's directory.
  void TearDown() override { engine::ShaderProgram::BinaryFolder({}); }

  herd::test::TempDir folder;
};

// The second build of the same sources links from the kept binary and draws alike; a damaged
// binary is compiled again from source and replaced, with no error left behind.
TEST_F(ShaderProgramTest, ALinkedProgramIsKeptAndADamagedOneCompiledAgain) {
  if (!DriverKeepsBinaries()) GTEST_SKIP() << "the driver offers no program binaries";
  const float orange[4] = {1, 0.5f, 0, 1};
  std::vector<std::uint8_t> compiled;
  {
    engine::ShaderProgram program;
    ASSERT_TRUE(program.Build("test", kVertex, kFragment));
    EXPECT_FALSE(program.FromBinary());
    // Kept as the reference that every later build of the same sources must match.
    compiled = Fill(program, orange);
  }
  const std::vector<std::filesystem::path> kept = Files(folder.Path() / "shader-cache");
  ASSERT_EQ(kept.size(), 1u);
  {
    engine::ShaderProgram program;
    ASSERT_TRUE(program.Build("test", kVertex, kFragment));
    EXPECT_TRUE(program.FromBinary());
    EXPECT_EQ(Fill(program, orange), compiled);
  }
  // Size and bytes of the good file are saved first, because each kind of damage below starts from
  // them.
  const auto size = std::filesystem::file_size(kept[0]);
  std::string good;
  {
    std::ifstream in(kept[0], std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string garbled = good;  // the header and key intact, the driver's bytes not
  // Overwrites the second half only and keeps the length, so a check of the file's size alone
  // would not notice.
  for (std::size_t i = garbled.size() / 2; i < garbled.size(); ++i) garbled[i] = static_cast<char>(i * 31);
  // Three depths of damage: no valid header, the last 16 bytes cut off, and the right length with
  // wrong contents.
  for (const std::string& damage : {std::string("not a program"), good.substr(0, good.size() - 16), garbled}) {
    // The temporary stream closes at the end of this statement, so the damage is on disk before
    // Build looks for the file.
    std::ofstream(kept[0], std::ios::binary | std::ios::trunc) << damage;
    engine::ShaderProgram program;
    ASSERT_TRUE(program.Build("test", kVertex, kFragment));
    EXPECT_FALSE(program.FromBinary());
    // A binary the driver rejects can leave a GL error pending, which would surface in some
    // unrelated later check.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(Fill(program, orange), compiled);
    EXPECT_EQ(std::filesystem::file_size(kept[0]), size);  // replaced by a good one
  }
  // Other sources are other programs.
  engine::ShaderProgram other;
  // The name is the same as before and only the fragment source differs, so the sources must be
  // part of what identifies a kept binary. The new one is stored beside the first, making two
  // files.
  ASSERT_TRUE(other.Build("test", kVertex, "out vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n"));
  EXPECT_FALSE(other.FromBinary());
  EXPECT_EQ(Files(folder.Path() / "shader-cache").size(), 2u);
}

// Without a folder nothing is written; a folder that cannot be made costs only the keeping.
TEST_F(ShaderProgramTest, WithoutAUsableFolderProgramsStillBuild) {
  // Undoes the folder chosen in SetUp, which must then stay untouched.
  engine::ShaderProgram::BinaryFolder({});
  engine::ShaderProgram plain;
  ASSERT_TRUE(plain.Build("test", kVertex, kFragment));
  EXPECT_FALSE(plain.FromBinary());
  EXPECT_TRUE(Files(folder.Path() / "shader-cache").empty());

  // A regular file takes the place of the parent directory, so creating a folder below it fails
  // whatever the permissions are.
  std::ofstream(folder.Path() / "file") << "in the way";
  engine::ShaderProgram::BinaryFolder(folder.Path() / "file" / "shader-cache");
  engine::ShaderProgram blocked;
  ASSERT_TRUE(blocked.Build("test", kVertex, kFragment));
  EXPECT_FALSE(blocked.FromBinary());
  const float white[4] = {1, 1, 1, 1};
  EXPECT_EQ(Fill(blocked, white), (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

}  // namespace
