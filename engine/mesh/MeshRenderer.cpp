/*
 * Reads a renderer's fields from content, builds the matrix that places its mesh in the world, and
 * lists the shape names content may use. The shape gets its own reader because an integer must be
 * range-checked before the codec casts it to the enumeration.
 */
#include "engine/mesh/MeshRenderer.h"

#include "engine/mesh/Material.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Transform.h"

namespace engine {

HERD_REGISTER_COMPONENT(MeshRenderer);

void MeshRenderer::Describe(FieldList<MeshRenderer>& f) {
  // Enumerations also read as integers; one past the last shape must not reach the renderer.
  f.Custom("shape", [](MeshRenderer& m, const Json& j, LoadContext& ctx) {
    // A name skips this test and goes straight to the codec. With seven shapes, 6 passes and 7
    // reports "expected a shape from 0 to 6, got 7".
    if (j.is_number_integer() && (j.get<long long>() < 0 || j.get<long long>() >= kMeshShapeCount))
      ctx.Fail("expected a shape from 0 to " + std::to_string(kMeshShapeCount - 1) + ", got " +
               j.dump());
    FieldCodec<MeshShape>::Read(j, m.shape, ctx);
  });
  f.Field("color", &MeshRenderer::color, Limit::Between(0, 1));
  f.Field("offset", &MeshRenderer::offset, Limit::Between(-1e4, 1e4));
  f.Field("rotation", &MeshRenderer::rotation);
  f.Field("scale", &MeshRenderer::scale, Limit::AboveTo(0, 1e4));
  f.Field("castsShadow", &MeshRenderer::castsShadow);
  f.Field("receivesShadow", &MeshRenderer::receivesShadow);
  f.Field("unlit", &MeshRenderer::unlit);
}

glm::mat4 MeshRenderer::MeshToWorld() const {
  // Applied right to left: with scale 2 and offset 1 along x, a vertex at 0.5 lands at 2, so the
  // mesh's own scale does not stretch its offset.
  return transform().LocalToWorld() * glm::translate(glm::mat4(1), offset) * glm::mat4_cast(rotation) *
         glm::scale(glm::mat4(1), scale);
}

const std::vector<std::pair<std::string_view, MeshShape>>& EnumNames<MeshShape>::Names() {
  // Built once, on the first call. The loop relies on the shapes being numbered from 0 without
  // gaps.
  static const std::vector<std::pair<std::string_view, MeshShape>> names = [] {
    std::vector<std::pair<std::string_view, MeshShape>> list;
    for (int s = 0; s < kMeshShapeCount; ++s)
      list.emplace_back(MeshShapeName(static_cast<MeshShape>(s)), static_cast<MeshShape>(s));
    return list;
  }();
  return names;
}

void MeshRenderer::Apply(const Material& material) {
  color = material.color;
  unlit = material.unlit;
}

}  // namespace engine
