#pragma once
#include <glm/glm.hpp>

#include "engine/Registry.h"

namespace engine {

/// How a mesh looks: a settings asset that renderers take on (`MeshRenderer::Apply`).
struct Material {
  /// sRGB with straight alpha.
  glm::vec4 color{1, 1, 1, 1};
  bool unlit = false;

  static void Describe(FieldList<Material>& f) {
    f.Field("color", &Material::color, Limit::Between(0, 1));
    f.Field("unlit", &Material::unlit);
  }
};

}  // namespace engine
