/*
 * Draws the UI's ImGui draw lists with GL, switching between a textured shader and a cheaper one
 * for plain colours. Init builds both programs, one vertex array with its two buffers, and the
 * font texture, whose id it gives to ImGui. Draw sends each list through those same buffers, clips
 * and draws its commands in order, and then sets GL back to defaults. The ImGui context must exist
 * at Init, since the font atlas comes from it, whereas Shutdown also copes with its absence.
 */
#include "engine/render/UiDrawPass.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>

#include "engine/render/Gl.h"

namespace engine {

namespace {

// The attribute locations 0, 1 and 2 must match the ones Init describes from ImDrawVert. There is
// no version line, as ShaderProgram::Build puts its preamble in front.
const char* kVertex = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

const char* kFragment = R"(uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

// What the textured one gives over the atlas's white pixels, which plain shapes are drawn with.
const char* kPlainFragment = R"(in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

/// What Draw leaves behind, whatever it found: GL's initial state for what it changes. Asking
/// GL what was there would cost a round trip per question in a browser, where WebGL answers
/// queries from another process (a dozen of them were over a millisecond a frame).
void LeaveDefaults(int width, int height) {
  glUseProgram(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // The index buffer binding is part of the vertex array and goes with it; the array buffer
  // binding is not, hence the next line.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
}

}  // namespace

UiDrawPass::~UiDrawPass() { Shutdown(); }

Result<void> UiDrawPass::Init() {
  // Starting from nothing lets Init run again without leaking. If a shader then fails, vao_ is
  // still 0 and Draw does nothing.
  Shutdown();
  if (Result<void> built = program_.Build("UI", kVertex, kFragment); !built) return built;
  projection_ = program_.Uniform("uProjection");
  if (Result<void> built = plainProgram_.Build("UI plain", kVertex, kPlainFragment); !built) return built;
  plainProjection_ = plainProgram_.Uniform("uProjection");
  program_.Use();
  // A program keeps its uniforms, so the texture unit is set once here; Draw selects the same unit
  // 0.
  glUniform1i(program_.Uniform("uTexture"), 0);
  glUseProgram(0);

  GLint previousVao = 0, previousBuffer = 0, previousTexture = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vertices_);
  glGenBuffers(1, &indices_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  // Bound while vao_ is, so the vertex array remembers it. Draw relies on that and uploads indices
  // without binding this buffer itself.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, uv)));
  glEnableVertexAttribArray(2);
  // Normalised, so a colour byte of 255 reaches the shader as 1.0 and not as 255.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(ImDrawVert, col)));
  glBindVertexArray(static_cast<GLuint>(previousVao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));

  // The atlas is sampled at its own size (text is drawn at baked sizes or shrunk a little).
  ImGuiIO& io = ImGui::GetIO();
  // The atlas owns these pixels; they are only copied to GL and not freed here.
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  glGenTextures(1, &font_);
  glBindTexture(GL_TEXTURE_2D, font_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  // The GL name travels inside ImGui's pointer-sized texture id, and Draw casts it back for each
  // command.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(font_)));
  io.BackendRendererName = "herd GL";
  return {};
}

void UiDrawPass::Shutdown() {
  if (font_) {
    glDeleteTextures(1, &font_);
    // The context may already be destroyed, and ImGui::GetIO needs one. Where it lives on, the
    // atlas must not keep the id of a deleted texture.
    if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
  }
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vertices_) glDeleteBuffers(1, &vertices_);
  if (indices_) glDeleteBuffers(1, &indices_);
  font_ = vao_ = vertices_ = indices_ = 0;
  program_.Release();
  plainProgram_.Release();
}

void UiDrawPass::Draw(const ImDrawData& data) {
  // Display units become framebuffer pixels: 1280 wide at a scale of 2 gives 2560.
  const int width = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
  const int height = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
  if (!vao_ || width <= 0 || height <= 0 || data.TotalVtxCount == 0) return;

  bool plain = false;  // which program is in use
  // Kept as a lambda because a draw list can ask for the whole state again after a callback has
  // changed it.
  auto setUp = [&] {
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that the picture's opacity holds: half-transparent over opaque
    // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    // Window coordinates, y down, onto clip space.
    const float l = data.DisplayPos.x, r = l + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = t + data.DisplaySize.y;
    // Stored column by column, the offsets last. For a display from y 0 to 720, y = 0 gives 0 + 1
    // = 1, the top of clip space, and y = 720 gives -2 + 1 = -1, the bottom.
    const float projection[16] = {2 / (r - l),       0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0,
                                  (r + l) / (l - r), (t + b) / (b - t), 0, 1};
    // Uniforms belong to one program, so both are given the matrix. The textured one comes last
    // and stays in use, which is what plain = false records.
    plainProgram_.Use();
    glUniformMatrix4fv(plainProjection_, 1, GL_FALSE, projection);
    program_.Use();
    glUniformMatrix4fv(projection_, 1, GL_FALSE, projection);
    plain = false;
    glBindVertexArray(vao_);
  };
  setUp();

  const ImVec2 offset = data.DisplayPos, scale = data.FramebufferScale;
  // ImGui can be built with 16-bit or 32-bit indices.
  const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size) * sizeof(ImDrawVert),
                 list.VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.IdxBuffer.Size) * sizeof(ImDrawIdx),
                 list.IdxBuffer.Data, GL_STREAM_DRAW);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // This value is a marker and not a function to call, so it has to be tested before the
      // general callback case.
      if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
        setUp();
        continue;
      }
      if (cmd.UserCallback) {
        cmd.UserCallback(&list, &cmd);
        continue;
      }
      const float x0 = (cmd.ClipRect.x - offset.x) * scale.x, y0 = (cmd.ClipRect.y - offset.y) * scale.y;
      const float x1 = (cmd.ClipRect.z - offset.x) * scale.x, y1 = (cmd.ClipRect.w - offset.y) * scale.y;
      // Nothing of the command would show, and glScissor rejects a negative size.
      if (x1 <= x0 || y1 <= y0) continue;
      // GL measures the box from the bottom: at a height of 720, a clip from y 100 to 300 starts
      // at 420 and is 200 high.
      glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(height) - y1),
                static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
      const auto texture = reinterpret_cast<std::intptr_t>(cmd.GetTexID());
      // The program changes only when a command's kind differs from the last one's, so runs of the
      // same kind cost no switch.
      if ((texture == kPlainColour) != plain) {
        plain = !plain;
        (plain ? plainProgram_ : program_).Use();
      }
      if (!plain) glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
      // IdxOffset counts indices while GL wants bytes: 300 with 16-bit indices becomes 600.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), indexType,
                     reinterpret_cast<const void*>(static_cast<std::size_t>(cmd.IdxOffset) * sizeof(ImDrawIdx)));
    }
  }
  LeaveDefaults(width, height);
}

}  // namespace engine
