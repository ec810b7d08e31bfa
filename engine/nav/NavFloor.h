#pragma once
#include <array>
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

/// Marks a box as walkable floor: the top face of the box `center`/`size` in the object's local
/// space, placed by the transform (position, rotation, scale). A unit box scaled to the floor's
/// size needs no fields. Disabled or inactive, the floor is not part of the surface.
class NavFloor final : public Component {
 public:
  static void Describe(FieldList<NavFloor>& f);
  glm::vec3 center{0};
  glm::vec3 size{1};
  /// [Limit: 0 .. 15] The navigation area of the floor; mask bit `area` selects it in queries.
  int area = 0;

  /// The world corners of the face walked on, in order around it: the box's top face, or its
  /// bottom face when the box is turned upside down.
  std::array<glm::vec3, 4> WalkableFace() const;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
};

}  // namespace engine
