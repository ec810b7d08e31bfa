#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Component.h"
#include "engine/Registry.h"
#include "engine/mesh/MeshShape.h"

namespace engine {

/// Shows one primitive (sizes on MeshShape) with its game object. The mesh sits at `offset`,
/// turned by `rotation` and sized by `scale`, all in the object's local space, so one object may
/// carry several parts (a body and a head) without child objects. Exists without a window too,
/// so content loads the same headless; only a window draws it.
class MeshRenderer : public Component {
 public:
  MeshShape shape = MeshShape::Box;
  /// sRGB with straight alpha; below 1 the mesh is drawn see-through, after the opaque ones.
  glm::vec4 color{1, 1, 1, 1};
  /// [Units: m, object local]
  glm::vec3 offset{0};
  /// Content files write it as Euler angles in degrees.
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1};
  bool castsShadow = true;
  /// Off for things shadows must never land on (clouds, props in the sky).
  bool receivesShadow = true;
  /// Drawn in its flat colour, without light.
  bool unlit = false;

  /// The mesh's placement in the world: the object's, then offset, rotation and scale.
  glm::mat4 MeshToWorld() const;
  /// Takes on a material's look.
  void Apply(const struct Material& material);

  static void Describe(FieldList<MeshRenderer>& f);
};

template <>
struct EnumNames<MeshShape> {
  static const std::vector<std::pair<std::string_view, MeshShape>>& Names();
};

}  // namespace engine
