#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

namespace engine {
class Camera;
struct TapReport;
}  // namespace engine
class AnimalBody;

/// Makes a tap mean the animal the player sees under the finger. An animal's trigger capsule
/// is kept for contacts and is smaller than a long body such as the cow's, so a tap whose ray
/// met no animal picks the herd animal whose drawn body the ray crosses (the nearest), or else
/// the one whose drawn body on screen lies nearest to the finger within `reach`; that animal
/// gets the tap as if its collider had been hit. A tap that picks nothing shows a small ripple
/// where it landed on the ground; a tap on an animal whose state ignores it (landing, hopping)
/// shows a smaller one at the animal's feet, so every tap gets an answer.
class AnimalTapPicker : public engine::Component {
 public:
  /// [Units: canvas units] How far beside a body a finger still means it: about 7 mm on a phone
  /// showing the 1080-wide canvas.
  float reach = 110.0f;
  /// [Units: s] The miss ripple's life.
  float rippleTime = 0.45f;
  /// [Units: m] The miss ripple's final diameter.
  float rippleSize = 0.9f;

  /// The animal of `herd` a tap at `screenPoint` (pixels, origin bottom-left) picks: the
  /// nearest drawn body crossed by the camera's ray, else the body nearest on screen within
  /// `reachPixels` of the point; nothing when neither. Hidden or gone animals are skipped.
  static AnimalBody* Pick(const engine::Camera& camera, glm::vec2 screenPoint,
                          const std::vector<engine::Ref<AnimalBody>>& herd, float reachPixels);
  /// Raised for every tap that picked nothing, with where it met the ground (or the scene).
  engine::Event<const glm::vec3&> Missed;
  /// Raised for every tap on an animal that ignored it, with the animal's feet.
  engine::Event<const glm::vec3&> Ignored;
  /// `reach` in pixels of the current screen.
  float ReachPixels() const;

  static void Describe(engine::FieldList<AnimalTapPicker>& f);

 protected:
  void OnFirstFrame() override;

 private:
  void Landed(const engine::TapReport& tap);
  void Ripple(const char* name, const glm::vec3& where, float size, const glm::vec4& colour);
  /// Answers a tap the animal ignored.
  void Answer(const AnimalBody& animal);
};
