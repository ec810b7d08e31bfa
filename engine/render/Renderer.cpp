#include "engine/render/Renderer.h"

#include "engine/render/Gl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <iterator>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/mesh/PrimitiveMesh.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

namespace {

// Lit per vertex: on these smooth low-poly shapes it looks the same as per pixel, and software
// GL shades a frame's pixels many times over its vertices (per-pixel lighting was about half
// the scene pass). Lighting is done in linear light and written back as sRGB by hand, so the
// picture does not depend on the framebuffer having an sRGB format; the instance's colour
// arrives linear already (sRGB as given when unlit).
//
// A draw covers up to kCopies items: its mesh holds that many copies of the shape, each vertex
// numbered with its copy, and copy i reads item i of the block bound for the draw.
const char* kItemBlock = R"(struct Item {
  mat4 world;
  mat3 normal;
  vec4 color;
  vec4 params;
};
layout(std140) uniform Items { Item uItems[kCopies]; };
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aCopy;
)";

const char* kLitVertex = R"(uniform mat4 uViewProjection;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
out vec4 vColor;
void main() {
  int copy = int(aCopy);
  vec4 world = uItems[copy].world * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
  vec4 color = uItems[copy].color;
  if (uItems[copy].params.x > 0.5) { vColor = color; return; }
  vec3 n = normalize(uItems[copy].normal * aNormal);
  float facing = dot(n, uToLight);
  // Wrapped a little so the terminator is soft, as toy-like shapes want.
  float diffuse = clamp((facing + 0.25) / 1.25, 0.0, 1.0);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec3 toEye = normalize(uCameraPosition - world.xyz);
  vec3 halfway = normalize(uToLight + toEye);
  float highlight = facing > 0.0 ? pow(max(dot(n, halfway), 0.0), 40.0) * 0.12 : 0.0;
  float edge = 1.0 - max(dot(n, toEye), 0.0);
  float rim = edge * edge * edge * 0.15;
  vec3 linear = color.rgb * (ambient + uLightColor * diffuse) + uLightColor * highlight + uAmbientSky * rim;
  vColor = vec4(pow(clamp(linear, 0.0, 1.0), vec3(1.0 / 2.2)), color.a);
}
)";

const char* kLitFragment = R"(in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

const char* kShadowVertex = R"(uniform mat4 uViewProjection;
uniform vec3 uLightTravel;
uniform float uPlaneY;
void main() {
  vec4 world = uItems[int(aCopy)].world * vec4(aPosition, 1.0);
  vec3 p = world.xyz / world.w;
  // Parts below the plane would be thrown towards the light: keep them where they are.
  p.y = max(p.y, uPlaneY);
  p += uLightTravel * ((p.y - uPlaneY) / -uLightTravel.y);
  p.y = uPlaneY;
  gl_Position = uViewProjection * vec4(p, 1.0);
}
)";

const char* kShadowFragment = R"(uniform vec4 uShadowColor;
out vec4 fragColor;
void main() { fragColor = uShadowColor; }
)";

/// Items one draw covers. Software rasterisers run an instanced draw as one draw per instance,
/// each paying a whole draw's set-up (SwiftShader, behind a browser's WebGL without a GPU, spent
/// most of a frame on it), so a batch goes out as plain draws of a mesh holding this many
/// copies of its shape. The block of that many items stays well within GL ES 3.0's smallest
/// uniform block (16 KiB), and the largest copied mesh within 16-bit indices.
constexpr int kCopies = 64;

/// One item as the vertex shader reads it from the uniform block (std140: the normal matrix's
/// columns each take a vec4).
struct Instance {
  float world[16];
  float normal[12];
  float color[4];
  float params[4];
};
static_assert(sizeof(Instance) == 36 * sizeof(float));
static_assert(kCopies * sizeof(Instance) <= 16384);

constexpr GLuint kItemsBinding = 0;

/// A mesh's vertex as drawn: the shape's, and which copy it belongs to.
struct CopyVertex {
  float position[3];
  float normal[3];
  float copy;
};

struct ShapeMesh {
  GLuint vao = 0;
  GLuint vertices = 0;
  GLuint indices = 0;
  /// Of one copy.
  GLsizei indexCount = 0;
};

/// Divisions around round shapes by level of detail: the vertex work of software GL grows with
/// them, and a shape a few dozen pixels across looks as round with fewer.
constexpr int kLodSegments[] = {24, 16, 10, 6};
constexpr int kLodCount = Renderer::kDetailLevels;
static_assert(std::size(kLodSegments) == kLodCount);
/// [Units: pixels] Projected radius above which an item gets level 0, then 1, then 2. Below the
/// last, a part (an eye, a nose, a distant animal's leg) is a few pixels across, where six sides
/// are as round as ten.
constexpr float kLodRadius[] = {48, 16, 6};

/// A stable merge sort through a buffer the caller keeps, so that sorting frame after frame
/// allocates nothing once the buffer has grown (std::stable_sort takes a fresh one per call).
template <class T, class Less>
void StableSort(std::vector<T>& values, std::vector<T>& scratch, Less less) {
  const std::size_t n = values.size();
  scratch.resize(n);
  T* from = values.data();
  T* to = scratch.data();
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, less);
    }
    std::swap(from, to);
  }
  if (from != values.data()) std::copy(from, from + n, values.data());
}

/// The radius of a ball holding the unit primitive.
float BoundingRadius(MeshShape shape) {
  switch (shape) {
    case MeshShape::Box: return 0.87f;
    case MeshShape::Sphere: return 0.5f;
    case MeshShape::Capsule: return 1.0f;
    case MeshShape::Cylinder: return 1.12f;
    case MeshShape::Cone: return 0.71f;
    case MeshShape::Plane:
    case MeshShape::Quad: return 0.71f;
  }
  return 1.0f;
}

/// A run of consecutive instances of one kind, drawn kCopies at a time.
struct Batch {
  MeshShape shape;
  int lod;
  bool mirrored;
  bool receives;
  std::size_t first;
  std::size_t count;
};

Instance MakeInstance(const DrawItem& item) {
  Instance instance{};
  const float* m = glm::value_ptr(item.World);
  std::copy(m, m + 16, instance.world);
  // The inverse transpose keeps normals perpendicular under uneven scale; a singular matrix
  // (an item scaled to nothing) keeps its plain rotation part, which is as good as any.
  const glm::mat3 linear(item.World);
  const float det = glm::determinant(linear);
  const glm::mat3 normal = std::abs(det) > 1e-12f ? glm::transpose(glm::inverse(linear)) : linear;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) instance.normal[c * 4 + r] = normal[c][r];
  for (int i = 0; i < 4; ++i) instance.color[i] = item.Color[i];
  if (!item.Unlit)  // lit in linear light
    for (int i = 0; i < 3; ++i) instance.color[i] = std::pow(std::max(item.Color[i], 0.0f), 2.2f);
  instance.params[0] = item.Unlit ? 1.0f : 0.0f;
  return instance;
}

}  // namespace

struct Renderer::Gpu {
  std::array<std::array<ShapeMesh, kLodCount>, kMeshShapeCount> meshes{};
  GLuint itemBuffer = 0;
  /// [Units: bytes] Where a block may start in the item buffer (GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT).
  std::size_t blockAlignment = 256;
  ShaderProgram lit;
  ShaderProgram shadow;
  struct {
    GLint viewProjection, toLight, lightColor, ambientSky, ambientGround, cameraPosition;
  } litUniforms{};
  struct {
    GLint viewProjection, lightTravel, planeY, color;
  } shadowUniforms{};

  // Scratch space kept between frames so a steady scene allocates nothing.
  std::vector<Instance> instances;
  std::vector<Batch> batches;
  /// The frame's items as uploaded: runs of up to kCopies, each from a block-aligned offset.
  std::vector<unsigned char> blocks;
  /// [Units: bytes] Where each run starts in `blocks`, batch after batch.
  std::vector<std::size_t> blockOffsets;
  /// Each batch's first run in blockOffsets.
  std::vector<std::size_t> firstBlock;
  /// What the batching needs to know of an item, worked out once per frame.
  struct Sorted {
    std::size_t item;
    int lod;
    bool mirrored;
    float depth;  ///< clip-space z of its centre: larger is farther, whatever the handedness
    int key;
  };
  std::vector<Sorted> sorted;
  std::vector<Sorted> sortScratch;  // StableSort's, kept for its capacity

  void Draw(std::size_t b, RenderStats& stats) const {
    const Batch& batch = batches[b];
    const ShapeMesh& mesh = meshes[static_cast<std::size_t>(batch.shape)][static_cast<std::size_t>(batch.lod)];
    glBindVertexArray(mesh.vao);
    std::size_t block = firstBlock[b];
    for (std::size_t done = 0; done < batch.count; done += kCopies, ++block) {
      const std::size_t count = std::min<std::size_t>(kCopies, batch.count - done);
      glBindBufferRange(GL_UNIFORM_BUFFER, kItemsBinding, itemBuffer, static_cast<GLintptr>(blockOffsets[block]),
                        static_cast<GLsizeiptr>(kCopies * sizeof(Instance)));
      glDrawElements(GL_TRIANGLES, mesh.indexCount * static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
      ++stats.DrawCalls;
    }
    stats.Triangles += static_cast<long>(mesh.indexCount / 3) * static_cast<long>(batch.count);
  }

  /// Lays the batches' items out in runs and uploads them in one call. The buffer reaches a
  /// whole block past the last run's start, as binding a block's range needs. Giving
  /// glBufferData the data at once lets the driver hand out fresh storage rather than wait for
  /// last frame's draws, and spares WebGL zero-filling storage only to overwrite it.
  void Upload() {
    blockOffsets.clear();
    firstBlock.clear();
    std::size_t end = 0, size = 0;
    for (const Batch& batch : batches) {
      firstBlock.push_back(blockOffsets.size());
      for (std::size_t done = 0; done < batch.count; done += kCopies) {
        const std::size_t start = (end + blockAlignment - 1) / blockAlignment * blockAlignment;
        blockOffsets.push_back(start);
        end = start + std::min<std::size_t>(kCopies, batch.count - done) * sizeof(Instance);
        size = start + kCopies * sizeof(Instance);
      }
    }
    blocks.resize(size);
    for (std::size_t b = 0; b < batches.size(); ++b)
      for (std::size_t done = 0, block = firstBlock[b]; done < batches[b].count; done += kCopies, ++block)
        std::memcpy(blocks.data() + blockOffsets[block], &instances[batches[b].first + done],
                    std::min<std::size_t>(kCopies, batches[b].count - done) * sizeof(Instance));
    glBindBuffer(GL_UNIFORM_BUFFER, itemBuffer);
    if (size) glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(size), blocks.data(), GL_STREAM_DRAW);
  }
};

Renderer::Renderer() = default;
Renderer::~Renderer() { Shutdown(); }

bool Renderer::Ready() const { return gpu_ != nullptr; }

Result<void> Renderer::Init() {
  Shutdown();
  while (glGetError() != GL_NO_ERROR) {
  }  // someone else's: not ours to report below
  auto gpu = std::make_unique<Gpu>();
  const std::string header = "const int kCopies = " + std::to_string(kCopies) + ";\n" + kItemBlock;
  const std::string litVertex = header + kLitVertex, shadowVertex = header + kShadowVertex;
  if (Result<void> built = gpu->lit.Build("lit", litVertex.c_str(), kLitFragment); !built) return built;
  if (Result<void> built = gpu->shadow.Build("shadow", shadowVertex.c_str(), kShadowFragment); !built) return built;
  for (const ShaderProgram* program : {&gpu->lit, &gpu->shadow})
    glUniformBlockBinding(program->Id(), glGetUniformBlockIndex(program->Id(), "Items"), kItemsBinding);
  const ShaderProgram& lit = gpu->lit;
  gpu->litUniforms = {lit.Uniform("uViewProjection"), lit.Uniform("uToLight"),
                      lit.Uniform("uLightColor"),    lit.Uniform("uAmbientSky"),
                      lit.Uniform("uAmbientGround"),  lit.Uniform("uCameraPosition")};
  const ShaderProgram& shadow = gpu->shadow;
  gpu->shadowUniforms = {shadow.Uniform("uViewProjection"), shadow.Uniform("uLightTravel"),
                         shadow.Uniform("uPlaneY"), shadow.Uniform("uShadowColor")};
  GLint alignment = 0;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
  if (alignment > 0) gpu->blockAlignment = static_cast<std::size_t>(alignment);

  glGenBuffers(1, &gpu->itemBuffer);
  std::vector<CopyVertex> vertices;
  std::vector<std::uint16_t> indices;
  for (int s = 0; s < kMeshShapeCount; ++s) {
    for (int lod = 0; lod < kLodCount; ++lod) {
      const MeshData data = BuildPrimitiveMesh(static_cast<MeshShape>(s), kLodSegments[lod]);
      if (data.Vertices.size() * kCopies > 65536)
        return Failure{"renderer set-up failed: a shape has too many vertices to copy " + std::to_string(kCopies) + " times"};
      vertices.clear();
      indices.clear();
      for (int copy = 0; copy < kCopies; ++copy) {
        for (const MeshVertex& v : data.Vertices)
          vertices.push_back({{v.Position.x, v.Position.y, v.Position.z}, {v.Normal.x, v.Normal.y, v.Normal.z},
                              static_cast<float>(copy)});
        const auto base = static_cast<std::uint32_t>(copy * data.Vertices.size());
        for (std::uint32_t index : data.Indices) indices.push_back(static_cast<std::uint16_t>(base + index));
      }
      ShapeMesh& mesh = gpu->meshes[static_cast<std::size_t>(s)][static_cast<std::size_t>(lod)];
      glGenVertexArrays(1, &mesh.vao);
      glGenBuffers(1, &mesh.vertices);
      glGenBuffers(1, &mesh.indices);
      glBindVertexArray(mesh.vao);
      glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(CopyVertex)), vertices.data(),
                   GL_STATIC_DRAW);
      auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(CopyVertex), at(offsetof(CopyVertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(CopyVertex), at(offsetof(CopyVertex, normal)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(CopyVertex), at(offsetof(CopyVertex, copy)));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                   indices.data(), GL_STATIC_DRAW);
      mesh.indexCount = static_cast<GLsizei>(data.Indices.size());
    }
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  if (GLenum code = glGetError(); code != GL_NO_ERROR) {
    gpu_ = std::move(gpu);
    Shutdown();
    return Failure{"renderer set-up failed with GL error " + std::to_string(code)};
  }
  gpu_ = std::move(gpu);
  return {};
}

void Renderer::Shutdown() {
  if (!gpu_) return;
  for (auto& levels : gpu_->meshes) {
    for (ShapeMesh& mesh : levels) {
      if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
      if (mesh.vertices) glDeleteBuffers(1, &mesh.vertices);
      if (mesh.indices) glDeleteBuffers(1, &mesh.indices);
    }
  }
  if (gpu_->itemBuffer) glDeleteBuffers(1, &gpu_->itemBuffer);
  gpu_.reset();
}

float Renderer::PixelsPerMetre(const RenderView& view, int viewportHeight) {
  return std::abs(view.Projection[1][1]) * 0.5f * static_cast<float>(viewportHeight);
}

int Renderer::DetailLevel(const DrawItem& item, const glm::mat4& viewProjection, float pixelsPerMetre) {
  const glm::mat3 linear(item.World);
  const float scale = std::max({glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2])});
  const float distance = (viewProjection * item.World[3]).w;
  if (distance <= 1e-3f) return 0;
  const float radius = BoundingRadius(item.Shape) * scale * pixelsPerMetre / distance;
  for (int level = 0; level < kLodCount - 1; ++level)
    if (radius > kLodRadius[level]) return level;
  return kLodCount - 1;
}

int Renderer::DetailSegments(int level) { return kLodSegments[std::clamp(level, 0, kLodCount - 1)]; }

void Renderer::Render(const RenderView& view, std::span<const DrawItem> items, int viewportWidth,
                      int viewportHeight) {
  stats_ = {};
  if (!gpu_ || viewportWidth <= 0 || viewportHeight <= 0) return;
  Gpu& g = *gpu_;
  stats_.Items = static_cast<int>(items.size());

  const glm::mat4 viewProjection = view.Projection * view.View;
  const float pixelsPerMetre = PixelsPerMetre(view, viewportHeight);
  // A left-handed camera (looking along +Z, as the engine's) shows the world mirrored compared
  // with a right-handed one, which turns every triangle's winding on screen.
  const bool viewMirrors = glm::determinant(glm::mat3(view.View)) * view.Projection[0][0] *
                               view.Projection[1][1] * view.Projection[2][2] > 0;

  g.sorted.clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DrawItem& item = items[i];
    if (static_cast<unsigned>(item.Shape) >= static_cast<unsigned>(kMeshShapeCount)) continue;
    const glm::mat3 linear(item.World);
    const float depth = (viewProjection * item.World[3]).z;
    const int lod = DetailLevel(item, viewProjection, pixelsPerMetre);
    const bool mirrored = (glm::determinant(linear) < 0) != viewMirrors;
    const int key = ((static_cast<int>(item.Shape) * kLodCount + lod) * 2 + (mirrored ? 1 : 0)) * 2 +
                    (item.ReceivesShadow ? 1 : 0);
    g.sorted.push_back({i, lod, mirrored, depth, key});
  }

  // Opaque items grouped by kind, detail, winding and receiving; then the shadow casters by
  // kind at one level coarser (a shadow's outline forgives it); then the blended items far to
  // near, in runs of the same mesh.
  g.instances.clear();
  g.batches.clear();
  auto append = [&](const Gpu::Sorted& s, int lod, bool mirrored, bool receives, std::size_t firstOfPass,
                    bool sameRun) {
    if (g.batches.size() == firstOfPass || !sameRun)
      g.batches.push_back({items[s.item].Shape, lod, mirrored, receives, g.instances.size(), 0});
    g.instances.push_back(MakeInstance(items[s.item]));
    ++g.batches.back().count;
  };
  auto opaqueOrder = [](const Gpu::Sorted& a, const Gpu::Sorted& b) { return a.key < b.key; };
  StableSort(g.sorted, g.sortScratch, opaqueOrder);
  for (const Gpu::Sorted& s : g.sorted) {
    const DrawItem& item = items[s.item];
    if (item.Color.a < 1.0f) continue;
    const bool same = !g.batches.empty() && g.batches.back().shape == item.Shape &&
                      g.batches.back().lod == s.lod && g.batches.back().mirrored == s.mirrored &&
                      g.batches.back().receives == item.ReceivesShadow;
    append(s, s.lod, s.mirrored, item.ReceivesShadow, 0, same);
  }
  const std::size_t opaqueBatches = g.batches.size();

  if (light_.ShadowColor.a > 0.0f) {
    for (const Gpu::Sorted& s : g.sorted) {  // still in kind order
      const DrawItem& item = items[s.item];
      if (!item.CastsShadow) continue;
      const int lod = std::min(s.lod + 1, kLodCount - 1);
      const bool same = g.batches.size() > opaqueBatches && g.batches.back().shape == item.Shape &&
                        g.batches.back().lod == lod && g.batches.back().mirrored == s.mirrored;
      append(s, lod, s.mirrored, false, opaqueBatches, same);
      ++stats_.ShadowCasters;
    }
  }
  const std::size_t shadowBatches = g.batches.size();

  StableSort(g.sorted, g.sortScratch, [](const Gpu::Sorted& a, const Gpu::Sorted& b) { return a.depth > b.depth; });
  for (const Gpu::Sorted& s : g.sorted) {
    const DrawItem& item = items[s.item];
    if (item.Color.a >= 1.0f) continue;
    const bool same = g.batches.size() > shadowBatches && g.batches.back().shape == item.Shape &&
                      g.batches.back().lod == s.lod && g.batches.back().mirrored == s.mirrored;
    append(s, s.lod, s.mirrored, false, shadowBatches, same);
  }
  g.Upload();

  glViewport(0, 0, viewportWidth, viewportHeight);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xFF);
  if (view.Clear) {
    glClearColor(view.ClearColor.r, view.ClearColor.g, view.ClearColor.b, view.ClearColor.a);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  } else {
    glClear(GL_STENCIL_BUFFER_BIT);
  }

  const glm::vec3 cameraPosition = glm::inverse(view.View)[3];
  glm::vec3 travel = glm::length(light_.Direction) > 0 ? glm::normalize(light_.Direction)
                                                       : glm::vec3(0, -1, 0);
  // A light skimming the horizon would throw endless shadows.
  if (travel.y > -0.2f) travel = glm::normalize(glm::vec3(travel.x, -0.2f, travel.z));

  g.lit.Use();
  glUniformMatrix4fv(g.litUniforms.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(g.litUniforms.toLight, 1, glm::value_ptr(-travel));
  glUniform3fv(g.litUniforms.lightColor, 1, glm::value_ptr(light_.Color));
  glUniform3fv(g.litUniforms.ambientSky, 1, glm::value_ptr(light_.AmbientSky));
  glUniform3fv(g.litUniforms.ambientGround, 1, glm::value_ptr(light_.AmbientGround));
  glUniform3fv(g.litUniforms.cameraPosition, 1, glm::value_ptr(cameraPosition));

  // Opaque: receivers mark the stencil with 1 where they end up visible.
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_STENCIL_TEST);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  for (std::size_t b = 0; b < opaqueBatches; ++b) {
    const Batch& batch = g.batches[b];
    glFrontFace(batch.mirrored ? GL_CW : GL_CCW);
    glStencilFunc(GL_ALWAYS, batch.receives ? 1 : 0, 0xFF);
    g.Draw(b, stats_);
  }

  if (shadowBatches > opaqueBatches) {
    g.shadow.Use();
    glUniformMatrix4fv(g.shadowUniforms.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(g.shadowUniforms.lightTravel, 1, glm::value_ptr(travel));
    glUniform1f(g.shadowUniforms.planeY, light_.ShadowPlaneY);
    glUniform4fv(g.shadowUniforms.color, 1, glm::value_ptr(light_.ShadowColor));
    // A closed convex shape flattened along the light covers its shadow twice: once with the
    // faces towards the light, once, wound the other way, with those away from it. Culling one
    // winding halves the shadow's pixels. A flat shape has one side only and is drawn whole.
    // Each pixel darkens once (stencil 1 becomes 2).
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    for (std::size_t b = opaqueBatches; b < shadowBatches; ++b) {
      const Batch& batch = g.batches[b];
      if (batch.shape == MeshShape::Plane || batch.shape == MeshShape::Quad) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(batch.mirrored ? GL_CW : GL_CCW);
      }
      g.Draw(b, stats_);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthFunc(GL_LESS);
  }
  glDisable(GL_STENCIL_TEST);

  if (g.batches.size() > shadowBatches) {
    g.lit.Use();
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (std::size_t b = shadowBatches; b < g.batches.size(); ++b) {
      glFrontFace(g.batches[b].mirrored ? GL_CW : GL_CCW);
      g.Draw(b, stats_);
    }
  }

  // Leave the state the UI pass and other GL users expect.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glUseProgram(0);
}

}  // namespace engine
