#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

namespace engine {

/// A second place for its object's UiRect on wide screens: while the screen's width over its
/// height is above `aspect` (and, with `whileShown` set, that object is shown), the rect takes
/// the wide anchors, pivot, size and position; otherwise the ones the rect had when this
/// component was created. Applied in its first frame, every frame after, and again by the
/// UiSystem before the UI takes the pointer and before drawing, so a change made by a frame's
/// updates is in place when the frame is drawn.
class UiWideLayout : public Component {
 public:
  /// Width over height above which the wide place holds.
  float aspect = 1.0f;
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  /// [Units: canvas px]
  glm::vec2 size{100, 100};
  /// [Units: canvas px]
  glm::vec2 anchoredPosition{0, 0};
  /// A panel the wide place makes room for: while it is hidden, the narrow place holds.
  Ref<GameObject> whileShown;

  /// Whether the wide place holds on the current screen.
  bool Wide() const;
  /// Puts the rect in the place the screen asks for now.
  void Apply();

  static void Describe(FieldList<UiWideLayout>& fields);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override { Apply(); }
  void OnFrame() override { Apply(); }

 private:
  struct Place {
    glm::vec2 anchorMin, anchorMax, pivot, size, anchoredPosition;
  };
  Place narrow_{};
  bool captured_ = false;
};

}  // namespace engine
