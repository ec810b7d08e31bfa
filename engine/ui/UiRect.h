#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/TreeVersion.h"

namespace engine {

class UiCanvas;

/// An axis-aligned rectangle; y grows upwards.
struct Rect {
  glm::vec2 min{0};
  glm::vec2 max{0};
  glm::vec2 Size() const { return max - min; }
  glm::vec2 Center() const { return (min + max) * 0.5f; }
  /// Edges included.
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool operator==(const Rect&) const = default;
};

/// Where an interface element sits, relative to its parent element (or to the canvas when its
/// parent is the canvas object).
///
/// The anchors are fractions of the parent's rect (0,0 its bottom-left corner, 1,1 its top-right);
/// the rect spans the anchors plus `size`, and the point at `pivot` (a fraction of the rect
/// itself) sits at the anchors' point of the same fraction plus `anchoredPosition`. With both
/// anchors at one point, `size` is simply the rect's size. The object's local position (x, y, in
/// canvas px) is added on top, so tweens of the transform slide elements and their children.
class UiRect : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  /// [Units: canvas px] Added to the span between the anchors.
  glm::vec2 size{100, 100};
  /// [Units: canvas px]
  glm::vec2 anchoredPosition{0, 0};

  static void Describe(FieldList<UiRect>& fields);

  /// The nearest canvas on this object or above it, or nullptr.
  UiCanvas* Canvas() const;
  /// [Units: canvas px] The rect from the canvas's bottom-left corner, through every parent
  /// element. Outside any canvas, canvas units are screen pixels.
  Rect CanvasRect() const;
  /// [Units: screen px, origin bottom-left] The rect on screen, through the canvas's scale.
  Rect ScreenRect() const;
  /// [Units: canvas px] The parent's rect that the anchors refer to.
  Rect ParentRect() const;

 protected:
  void OnCreate() override;

 private:
  // Where the element hangs: a canvas on its own object, the nearest canvas on it or above,
  // and what its anchors refer to (the nearest canvas or element above). Looking these up on
  // every object of the chain was most of a rect's cost; they hold while no object died, no
  // parent or child list changed and no component joined an object.
  struct Place {
    UiCanvas* own = nullptr;
    UiCanvas* canvas = nullptr;
    UiCanvas* parentCanvas = nullptr;
    const UiRect* parentRect = nullptr;
  };
  const Place& Where() const;
  mutable TreeKept<Place> place_;
};

}  // namespace engine
