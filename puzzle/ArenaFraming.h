#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/ScreenInsets.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/ui/UiRect.h"

namespace engine {
class VirtualCamera;
}

/// Frames the arena for every screen shape: after each frame's updates it sets the distance and
/// the aim of the virtual camera on its object so that the arena (the `floor` rectangle grown
/// by `border`, up to `height`) and the objects of `alsoShow` are whole on screen and clear of
/// the interface elements of `keepClear` (their laid-out places, slides left out) and of the
/// screen's safe-area insets (a notch, a home indicator: Application::SafeInsets). The camera
/// keeps its authored direction and still looks at its look-at target, which sits at the centre
/// of the free part of the screen; only the distance and that centring change.
class ArenaFraming : public engine::Component {
 public:
  /// The arena's floor: its world position and local scale x and z give the rectangle.
  engine::Ref<engine::Transform> floor;
  /// [Units: m] Kept in view beyond the floor's edge (the fence).
  float border = 0.5f;
  /// [Units: m] Kept in view above the floor (the fence's top).
  float height = 1.2f;
  /// Objects to keep in view too (their position, and `alsoShowHeight` above it).
  std::vector<engine::Ref<engine::Transform>> alsoShow;
  /// [Units: m]
  float alsoShowHeight = 1.6f;
  /// Interface elements the arena is kept out of.
  std::vector<engine::Ref<engine::GameObject>> keepClear;
  /// [Units: canvas px] Kept free along the screen's edges and around every element.
  float margin = 24.0f;

  /// A camera placement relative to its look-at target.
  struct Placement {
    /// [Units: m] From the target to the camera.
    glm::vec3 offset{0};
    /// [Units: m] From the target to the point the camera looks at.
    glm::vec3 aim{0};
  };
  /// The nearest placement, looking along -`towardsCamera` with world up and vertical field of
  /// view `fovY` (degrees), that shows every point inside `free` (normalised device
  /// coordinates, -1..1) with `target` at the centre of `free`; nothing when `free` is empty.
  static std::optional<Placement> Fit(const std::vector<glm::vec3>& points, const glm::vec3& target,
                                      const glm::vec3& towardsCamera, float fovY, float aspect,
                                      const engine::Rect& free);
  /// The part of the screen (pixels, origin bottom-left) that the arena may fill: the screen
  /// less its safe-area insets and the margin, with each element of `keepClear` cut off along the side that leaves the
  /// nearest fit.
  engine::Rect FreeArea(const std::vector<glm::vec3>& points, const glm::vec3& target, float fovY) const;
  /// The points to keep in view now.
  std::vector<glm::vec3> FramedPoints() const;
  /// The same, into `points` (cleared first), so that a frame reuses one list.
  void FramedPoints(std::vector<glm::vec3>& points) const;

  static void Describe(engine::FieldList<ArenaFraming>& f);

 protected:
  void OnFirstFrame() override;
  void OnAfterFrame() override;

 private:
  // What a frame's placement is worked out from: the same inputs give the same placement, so
  // a frame whose inputs are the last frame's keeps it (most frames of play).
  struct Inputs {
    std::vector<glm::vec3> points;
    std::vector<engine::Rect> clear;  // keepClear's places, pixels, grown by the gap
    glm::vec3 target{0};
    glm::vec3 towardsCamera{0};
    glm::vec2 screen{0};
    engine::ScreenInsets insets;
    float gap = 0;
    float fovY = 0;
    bool operator==(const Inputs&) const = default;
  };
  void Gather(Inputs& in, const glm::vec3& target, float fovY) const;
  /// `along` receives the points as every fit of the frame needs them.
  static engine::Rect FreeArea(const Inputs& in, std::vector<glm::vec3>& along);

  glm::vec3 towardsCamera_{0, 1, -1};
  Inputs inputs_, placedFrom_;
  std::vector<glm::vec3> along_;
  std::optional<Placement> placed_;
  bool hasPlaced_ = false;
};
