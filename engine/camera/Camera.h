#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

struct Ray {
  glm::vec3 origin{0};
  glm::vec3 direction{0, 0, 1};  // unit length
  glm::vec3 At(float distance) const { return origin + direction * distance; }
};

/// A perspective camera looking along its transform's forward axis. The main camera is the
/// first active camera whose object is tagged "MainCamera".
class Camera : public Component {
 public:
  static void Describe(FieldList<Camera>& f);
  static constexpr const char* MainTag = "MainCamera";

  /// The main camera, or nullptr when the loaded scenes have none.
  static Camera* Main();

  /// [Units: degrees] Vertical field of view. [Limit: 1..179]
  float fieldOfView = 60.0f;
  /// [Units: m]
  float nearClip = 0.1f;
  float farClip = 500.0f;
  glm::vec4 clearColor{0.55f, 0.78f, 0.95f, 1.0f};

  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix() const;
  float Aspect() const;
  /// A ray from the camera through a screen point (pixels, origin bottom-left).
  Ray ScreenPointToRay(glm::vec2 screenPoint) const;
  /// x, y in pixels (origin bottom-left), z the distance in front of the camera (negative
  /// behind it).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
};

}  // namespace engine
