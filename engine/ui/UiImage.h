#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Content.h"

namespace engine {

/// A picture filling its object's UiRect, tinted by `color`. A disabled image is not drawn.
class UiImage : public Component {
 public:
  SpriteRef sprite;
  /// Multiplies the sprite's colours; alpha included.
  glm::vec4 color{1, 1, 1, 1};
  /// Whether a press on it counts as a press on the interface (kept from the 3D scene); buttons
  /// and toggles catch the pointer in any case.
  bool catchesPointer = false;

  static void Describe(FieldList<UiImage>& fields);
};

}  // namespace engine
