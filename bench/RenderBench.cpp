/*
 * Times the engine's drawing in three ways: whole frames of a made-up arena, the gathering of draw
 * items with no GL, and the scene pass of a played level set against a minimal instanced draw. The
 * GL benchmarks share one hidden window for its context, draw into a render target and skip
 * themselves when no window opens. In the comparison, items gathered from the level feed both the
 * renderer and the bare draw, so the two differ in method and not in content.
 */
#include <benchmark/benchmark.h>

#include "engine/render/Gl.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "LevelInPlay.h"
#include "WindowSizes.h"
#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/PrimitiveMesh.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/window/Window.h"

namespace {

// The lambda runs once, on the first call, and its outcome is kept for the whole process. A failed
// open is kept too, as null, so callers must test the pointer before any GL work.
engine::Window* BenchWindow() {
  static std::unique_ptr<engine::Window> window = [] {
    engine::WindowOptions options;
    options.Hidden = true;
    options.Vsync = false;
    options.Samples = 0;
    options.Width = 1280;
    options.Height = 720;
    auto opened = engine::Window::Open(options);
    return opened ? std::move(*opened) : nullptr;
  }();
  return window.get();
}

/// An arena like the game's: floor, four low walls, and `count` primitives of every kind
/// scattered over it, all casting shadows.
std::vector<engine::DrawItem> Arena(int count) {
  using engine::DrawItem;
  using engine::MeshShape;
  std::vector<DrawItem> items;
  DrawItem floor;
  floor.Shape = MeshShape::Box;
  // Centred at -0.25 with a height of 0.5, a unit box has its top at y = 0, the plane on which the
  // walls stand.
  floor.World = glm::scale(glm::translate(glm::mat4(1), {0, -0.25f, 0}), {10, 0.5f, 14});
  floor.Color = {0.55f, 0.78f, 0.38f, 1};
  floor.CastsShadow = false;
  items.push_back(floor);
  // Each pass adds one long wall and one end wall. With unit boxes the inner faces meet the
  // floor's edges: 5.2 - 0.2 = 5 is half the width of 10, and 7.2 - 0.2 = 7 is half the depth of
  // 14.
  for (float side : {-1.0f, 1.0f}) {
    DrawItem wall;
    wall.Color = {0.93f, 0.86f, 0.72f, 1};
    wall.World = glm::scale(glm::translate(glm::mat4(1), {side * 5.2f, 0.3f, 0}), {0.4f, 0.6f, 14.8f});
    items.push_back(wall);
    wall.World = glm::scale(glm::translate(glm::mat4(1), {0, 0.3f, side * 7.2f}), {10.8f, 0.6f, 0.4f});
    items.push_back(wall);
  }
  // The fixed seed gives repeated runs of one build the same scatter, so their times can be
  // compared.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(-4.5f, 4.5f), z(-6.5f, 6.5f), turn(0, 6.28f), size(0.2f, 0.6f);
  for (int i = 0; i < count; ++i) {
    DrawItem item;
    // The shapes take turns, so 35 items hold seven of each.
    item.Shape = static_cast<MeshShape>(i % 5);  // the five solids
    const float s = size(random);
    item.World = glm::scale(
        glm::rotate(glm::translate(glm::mat4(1), {x(random), s, z(random)}), turn(random), {0, 1, 0}),
        glm::vec3(s));
    item.Color = {0.97f, 0.97f, 0.95f, 1};
    items.push_back(item);
  }
  return items;
}

/// One frame of the arena at 1280x720: Arg(0) items, Arg(1) samples per pixel. Waits for GL
/// to finish, so the time is the whole frame's drawing, not only its submission.
void BM_RenderArena(benchmark::State& state) {
  if (!BenchWindow()) {
    state.SkipWithError("no display or GL");
    return;
  }
  engine::Renderer renderer;
  auto created = engine::RenderTarget::Create(1280, 720, static_cast<int>(state.range(1)));
  const engine::Result<void> ready = renderer.Init();
  if (!created || !ready) {
    // When both steps failed, the target's error is the one reported; the renderer's is read only
    // if the target was made.
    state.SkipWithError((created ? ready.Error() : created.Error()).c_str());
    return;
  }
  const std::unique_ptr<engine::RenderTarget> target = std::move(*created);
  const std::vector<engine::DrawItem> items = Arena(static_cast<int>(state.range(0)));
  engine::RenderView view;
  view.View = glm::lookAt(glm::vec3(0, 14, 11), glm::vec3(0, 0, 0.5f), glm::vec3(0, 1, 0));
  view.Projection = glm::perspective(glm::radians(40.0f), 1280.0f / 720.0f, 0.1f, 100.0f);
  target->Bind();
  for (auto _ : state) {
    renderer.Render(view, items, 1280, 720);
    glFinish();
  }
  state.counters["draw_calls"] = renderer.LastStats().DrawCalls;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
// Real time is needed because the wait in glFinish may use little CPU time, and the fps rate is
// divided by the same clock: 120 iterations in 2 s give 60.
BENCHMARK(BM_RenderArena)
    ->ArgNames({"items", "samples"})
    ->Args({35, 0})
    ->Args({200, 0})
    ->Args({35, 4})
    ->Args({200, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// Gathering the draw items of a herd: Arg(0) animals of eight meshes each (body, head, four
/// legs, two ears), the parts on children of the animal's object as content builds them. No GL.
void BM_CollectSceneDrawItems(benchmark::State& state) {
  // The application comes first because the objects are created in it. They stand in rows of six,
  // each turned differently, and 35 animals make 35 x 8 = 280 mesh parts.
  engine::Application app;
  for (int a = 0; a < state.range(0); ++a) {
    engine::GameObject& animal = engine::GameObject::Create("Animal");
    animal.transform().Position({float(a % 6), 0, float(a / 6)});
    animal.transform().EulerAngles({0, float(a * 37), 0});
    for (int part = 0; part < 8; ++part) {
      engine::GameObject& child = engine::GameObject::Create("Part", &animal.transform());
      child.transform().LocalPosition({0.1f * float(part), 0.5f, 0});
      auto& mesh = child.AddComponent<engine::MeshRenderer>();
      mesh.shape = part == 0 ? engine::MeshShape::Capsule : engine::MeshShape::Sphere;
      mesh.scale = glm::vec3(0.3f);
    }
  }
  // Kept outside the loop so that later passes can reuse the storage the first one grew.
  std::vector<engine::DrawItem> items;
  for (auto _ : state) {
    engine::SceneRenderer::CollectDrawItems(app, items);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_CollectSceneDrawItems)->Arg(35)->Unit(benchmark::kMicrosecond);

/// The least GL that draws what the scene pass draws: each primitive mesh at each level of
/// detail once, its items in one instanced draw, lit per vertex with the same light terms; then
/// the shadow casters flattened onto the floor, one coarser, one winding of the closed shapes,
/// in one instanced draw per mesh. No sorting,
/// batching by winding or receiving, stencil or state juggling: what is left is the driver's
/// own cost of those triangles and pixels.
class BareInstancedDraw {
 public:
  // Needs a current GL context and must succeed before Draw. A shader that fails to build ends it
  // early, with that shader's error and before any buffer or mesh exists.
  engine::Result<void> Init() {
    // Sky and ground light mix by the normal's height, and the sun wraps a little past the edge of
    // the lit side: f = 1 gives 1, f = 0 gives 0.2 and f = -0.25 or less gives 0. The final power
    // of 1/2.2 encodes the linear result for display.
    const char* litVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iWorld;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uToLight, uLightColor, uSky, uGround, uEye;
out vec4 vColor;
void main() {
  vec4 world = iWorld * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
  vec3 n = normalize(mat3(iWorld) * aNormal);
  vec3 e = normalize(uEye - world.xyz);
  float f = dot(n, uToLight);
  vec3 light = mix(uGround, uSky, n.y * 0.5 + 0.5) + uLightColor * clamp((f + 0.25) / 1.25, 0.0, 1.0);
  float shine = f > 0.0 ? pow(max(dot(n, normalize(uToLight + e)), 0.0), 40.0) * 0.12 : 0.0;
  float rim = pow(1.0 - max(dot(n, e), 0.0), 3.0) * 0.15;
  vec3 c = iColor.rgb * light + uLightColor * shine + uSky * rim;
  vColor = vec4(pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)), iColor.a);
})";
    const char* litFragment = R"(in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; })";
    // Slides each vertex along the light until it reaches y = 0. With p.y = 2 and uTravel.y = -0.8
    // it moves 2.5 travel lengths, which lowers it by exactly 2. The light must travel downwards,
    // as the division needs a negative uTravel.y; points under the floor are first lifted to it.
    const char* shadowVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 iWorld;
uniform mat4 uViewProjection;
uniform vec3 uTravel;
void main() {
  vec3 p = (iWorld * vec4(aPosition, 1.0)).xyz;
  p.y = max(p.y, 0.0);
  p += uTravel * (p.y / -uTravel.y);
  gl_Position = uViewProjection * vec4(p.x, 0.0, p.z, 1.0);
})";
    const char* shadowFragment = R"(uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; })";
    if (auto built = lit_.Build("bare lit", litVertex, litFragment); !built) return built;
    if (auto built = shadow_.Build("bare shadow", shadowVertex, shadowFragment); !built) return built;
    glGenBuffers(1, &instances_);
    for (int s = 0; s < engine::kMeshShapeCount; ++s) {
      for (int lod = 0; lod < engine::Renderer::kDetailLevels; ++lod) {
        const engine::MeshData data =
            engine::BuildPrimitiveMesh(static_cast<engine::MeshShape>(s), engine::Renderer::DetailSegments(lod));
        Mesh& mesh = meshes_[static_cast<size_t>(s)][static_cast<size_t>(lod)];
        GLuint buffers[2];
        glGenVertexArrays(1, &mesh.vao);
        glGenBuffers(2, buffers);
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.Vertices.size() * sizeof(engine::MeshVertex)),
                     data.Vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(engine::MeshVertex),
                              reinterpret_cast<const void*>(offsetof(engine::MeshVertex, Position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(engine::MeshVertex),
                              reinterpret_cast<const void*>(offsetof(engine::MeshVertex, Normal)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.Indices.size() * sizeof(uint32_t)),
                     data.Indices.data(), GL_STATIC_DRAW);
        mesh.indexCount = GLsizei(data.Indices.size());
        // A mat4 attribute takes four locations, so the world matrix fills 2 to 5 and the colour
        // is 6. The divisor of 1 advances them once per instance. Their pointers are left to
        // DrawLists, since the offset changes with each draw.
        for (GLuint a = 2; a <= 6; ++a) {
          glEnableVertexAttribArray(a);
          glVertexAttribDivisor(a, 1);
        }
      }
    }
    glBindVertexArray(0);
    return {};
  }

  // Sorts the items into lists by shape and detail level, uploads all lists as one buffer, then
  // draws the lit pass and the shadow pass from it. Expects the target to be bound already.
  void Draw(const engine::RenderView& view, const std::vector<engine::DrawItem>& items, int width, int height) {
    const glm::mat4 viewProjection = view.Projection * view.View;
    const float pixelsPerMetre = engine::Renderer::PixelsPerMetre(view, height);
    // Clearing keeps each vector's capacity, so once the lists have grown, frames with the same
    // items add no allocations to the measured time.
    for (auto& lists : litLists_) for (auto& list : lists) list.clear();
    for (auto& lists : shadowLists_) for (auto& list : lists) list.clear();
    for (const engine::DrawItem& item : items) {
      // The unsigned cast turns a negative shape into a huge number, so one comparison rejects
      // both ends of the range before the value indexes the lists.
      if (static_cast<unsigned>(item.Shape) >= static_cast<unsigned>(engine::kMeshShapeCount)) continue;
      const int lod = engine::Renderer::DetailLevel(item, viewProjection, pixelsPerMetre);
      glm::vec4 linear = item.Color;  // the colour is lit in linear light, as the renderer's
      // A channel of 0.5 becomes about 0.22. The clamp matters because a negative base with a
      // fractional exponent gives NaN; alpha is left as it is.
      for (int c = 0; c < 3; ++c) linear[c] = std::pow(std::max(linear[c], 0.0f), 2.2f);
      const Instance instance{item.World, linear};
      const auto shape = static_cast<size_t>(item.Shape);
      litLists_[shape][size_t(lod)].push_back(instance);
      if (item.CastsShadow)
        shadowLists_[shape][size_t(std::min(lod + 1, engine::Renderer::kDetailLevels - 1))].push_back(instance);
    }
    // The order here must match the order in which DrawLists walks the lists: lit before shadow,
    // then shape, then detail level. With 35 lit instances, the shadow pass starts at instance 35.
    all_.clear();
    for (auto* pass : {&litLists_, &shadowLists_})
      for (auto& lists : *pass)
        for (auto& list : lists) all_.insert(all_.end(), list.begin(), list.end());
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all_.size() * sizeof(Instance)), all_.data(), GL_STREAM_DRAW);

    glViewport(0, 0, width, height);
    glClearColor(view.ClearColor.r, view.ClearColor.g, view.ClearColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // The game's left-handed camera turns every triangle's winding on screen.
    const bool mirrors = glm::determinant(glm::mat3(view.View)) * view.Projection[0][0] * view.Projection[1][1] *
                             view.Projection[2][2] > 0;
    // A view with determinant +1 and a projection diagonal of signs +, +, - gives a negative
    // product, so front faces stay counter-clockwise. A mirrored view has determinant -1, which
    // makes the product positive and selects clockwise.
    glFrontFace(mirrors ? GL_CW : GL_CCW);
    const engine::Lighting light;
    const glm::vec3 travel = glm::normalize(light.Direction);
    lit_.Use();
    glUniformMatrix4fv(lit_.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(lit_.Uniform("uToLight"), 1, glm::value_ptr(-travel));
    glUniform3fv(lit_.Uniform("uLightColor"), 1, glm::value_ptr(light.Color));
    glUniform3fv(lit_.Uniform("uSky"), 1, glm::value_ptr(light.AmbientSky));
    glUniform3fv(lit_.Uniform("uGround"), 1, glm::value_ptr(light.AmbientGround));
    // The fourth column of the inverse view matrix is the camera's position in the world.
    glUniform3fv(lit_.Uniform("uEye"), 1, glm::value_ptr(glm::vec3(glm::inverse(view.View)[3])));
    size_t first = DrawLists(litLists_, 0);
    shadow_.Use();
    glUniformMatrix4fv(shadow_.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(shadow_.Uniform("uTravel"), 1, glm::value_ptr(travel));
    glUniform4fv(shadow_.Uniform("uColor"), 1, glm::value_ptr(light.ShadowColor));
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The shadows lie in the plane y = 0, so they are pulled towards the camera to win the depth
    // test against a floor at that height.
    glPolygonOffset(-1.0f, -4.0f);
    first = DrawLists(shadowLists_, first, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
    // Depth writes must be back on before the next frame, because glClear leaves the depth buffer
    // untouched while the mask is off.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
  }

  // A running total over every Draw call, both passes included, so the caller divides it by its
  // frame count.
  long Triangles() const { return triangles_; }

 private:
  struct Instance {
    glm::mat4 world;
    glm::vec4 color;
  };
  struct Mesh {
    GLuint vao = 0;
    GLsizei indexCount = 0;
  };
  using Lists = std::array<std::array<std::vector<Instance>, engine::Renderer::kDetailLevels>, engine::kMeshShapeCount>;

  /// One instanced draw per mesh with items; returns the next list's first instance. Flattened
  /// shadows cull only the closed shapes: a flat one has a single side.
  size_t DrawLists(const Lists& lists, size_t first, bool flattened = false) {
    for (int s = 0; s < engine::kMeshShapeCount; ++s) {
      if (flattened) {
        const auto shape = static_cast<engine::MeshShape>(s);
        if (shape == engine::MeshShape::Plane || shape == engine::MeshShape::Quad)
          glDisable(GL_CULL_FACE);
        else
          glEnable(GL_CULL_FACE);
      }
      for (int lod = 0; lod < engine::Renderer::kDetailLevels; ++lod) {
        const std::vector<Instance>& list = lists[size_t(s)][size_t(lod)];
        if (list.empty()) continue;
        const Mesh& mesh = meshes_[size_t(s)][size_t(lod)];
        glBindVertexArray(mesh.vao);
        // An instance is 80 bytes, so first = 3 starts at byte 240, with the matrix columns 16
        // bytes apart and the colour at 304. The pointers bind to whatever GL_ARRAY_BUFFER holds,
        // so the instance buffer must still be bound here.
        const size_t base = first * sizeof(Instance);
        for (GLuint c = 0; c < 5; ++c)
          glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(list.size()));
        triangles_ += long(mesh.indexCount / 3) * long(list.size());
        first += list.size();
      }
    }
    return first;
  }

  engine::ShaderProgram lit_, shadow_;
  GLuint instances_ = 0;
  std::array<std::array<Mesh, engine::Renderer::kDetailLevels>, engine::kMeshShapeCount> meshes_{};
  Lists litLists_, shadowLists_;
  std::vector<Instance> all_;
  long triangles_ = 0;
};

/// The scene pass of the shipped level in play (gathering the level's draw items and the
/// renderer's frame), timed beside BareInstancedDraw of the same items in the same loop, at
/// Arg(0) x Arg(1) pixels without multisampling. The time is the scene pass's; `bare_ms` is the
/// bare draw's and `ratio` the one over the other. Each side waits for GL to finish.
void SceneVersusBareDraw(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  if (!BenchWindow()) {
    state.SkipWithError("no display or GL");
    return;
  }
  herd::bench::LevelInPlay level(herd::bench::kShippedHerd, false);
  level.App().ScreenSize({width, height});
  level.App().Step(herd::bench::kDt);  // the camera frames the arena for this screen
  const engine::Camera* camera = engine::Camera::Main();
  auto created = engine::RenderTarget::Create(width, height, 0);
  engine::Renderer renderer;
  BareInstancedDraw bare;
  const engine::Result<void> ready = renderer.Init();
  const engine::Result<void> bareReady = bare.Init();
  if (!camera || !created || !ready || !bareReady) {
    state.SkipWithError(!camera ? "no main camera"
                        : !created ? created.Error().c_str()
                        : !ready   ? ready.Error().c_str()
                                   : bareReady.Error().c_str());
    return;
  }
  const std::unique_ptr<engine::RenderTarget> target = std::move(*created);
  target->Bind();
  // Taken once, and the level is not stepped inside the loop, so every iteration draws the same
  // moment.
  const engine::RenderView view = engine::SceneRenderer::ViewOf(*camera);
  std::vector<engine::DrawItem> items;
  double scene = 0, baseline = 0;
  long sceneTriangles = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    // The bare draw ended the previous iteration with glFinish, so none of its GPU work runs into
    // this measurement.
    const Clock::time_point start = Clock::now();
    engine::SceneRenderer::CollectDrawItems(level.App(), items);
    renderer.Render(view, items, width, height);
    glFinish();
    const Clock::time_point sceneDone = Clock::now();
    bare.Draw(view, items, width, height);
    glFinish();
    const Clock::time_point bareDone = Clock::now();
    const double seconds = std::chrono::duration<double>(sceneDone - start).count();
    // Only the scene pass counts as the iteration's time, which takes effect through UseManualTime
    // in the registration.
    state.SetIterationTime(seconds);
    scene += seconds;
    baseline += std::chrono::duration<double>(bareDone - sceneDone).count();
    sceneTriangles += renderer.LastStats().Triangles;
    ++frames;
  }
  state.counters["items"] = static_cast<double>(items.size());
  state.counters["triangles"] = double(sceneTriangles) / double(frames);
  state.counters["bare_triangles"] = double(bare.Triangles()) / double(frames);
  state.counters["draw_calls"] = renderer.LastStats().DrawCalls;
  state.counters["bare_ms"] = 1e3 * baseline / double(frames);
  // Totals of 3 s for the scene and 2 s for the bare draw give 1.5; the floor on the divisor
  // prevents a division by zero.
  state.counters["ratio"] = scene / std::max(baseline, 1e-12);
}
BENCHMARK(SceneVersusBareDraw)->Apply(herd::bench::AtWindowSizes)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
