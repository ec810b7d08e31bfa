#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Registry.h"

namespace engine {

struct Rect;

/// The root of an on-screen interface: every UiRect below it is laid out in canvas units and
/// scaled to the screen by `ScaleFactor`. The canvas's own rect is the whole screen.
class UiCanvas : public Component {
 public:
  /// [Units: canvas px] The layout size the interface is authored for (portrait phone).
  glm::vec2 referenceResolution{1080, 1920};
  /// Which screen side the scale follows: 0 the width, 1 the height, between a blend of the two
  /// on a logarithmic scale. [Limit: 0..1]
  float matchWidthOrHeight = 0.5f;
  /// Canvases of a higher order draw above lower ones and take the pointer first; equal orders
  /// go by creation.
  int sortOrder = 0;

  static void Describe(FieldList<UiCanvas>& fields);

  /// [Units: screen px per canvas px] From the application's screen size.
  float ScaleFactor() const;
  /// [Units: canvas px] The screen's size in canvas units.
  glm::vec2 Size() const;
  /// [Units: canvas px] The canvas less the application's safe insets: where its elements are
  /// laid out, except those stretched over the whole canvas (backdrops reach the screen's edges).
  Rect SafeRect() const;

 protected:
  void OnCreate() override;
};

}  // namespace engine
