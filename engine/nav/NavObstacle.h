#pragma once
#include <array>
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

/// A box, `center`/`size` in the object's local space placed by the transform, that agents
/// walk around. A carving obstacle cuts its footprint (grown by the surface's agent radius) out
/// of the walkable surface wherever it reaches into an agent's height above a floor; the
/// surface is rebuilt when it appears, goes or moves. A non-carving obstacle is left out of the
/// surface altogether.
class NavObstacle final : public Component {
 public:
  static void Describe(FieldList<NavObstacle>& f);
  glm::vec3 center{0};
  glm::vec3 size{1};
  bool carve = true;

  /// The eight world corners of the box.
  std::array<glm::vec3, 8> Corners() const;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
};

}  // namespace engine
