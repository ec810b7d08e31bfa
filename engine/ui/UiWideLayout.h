#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Registry.h"

namespace engine {

/// A second place for its object's UiRect on wide screens: while the screen's width over its
/// height is above `aspect`, the rect takes the wide anchors, pivot, size and position; at or
/// below it, the ones the rect had when this component was created. Applied in its first
/// frame and every frame after, before anything reads the layout after the frame's updates.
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
