/*
 * Turns a camera's transform and lens settings into view and projection matrices, and converts
 * between screen pixels and world space with them. Describe declares the loadable fields and a
 * scene check that expects exactly one main camera, which Main then looks up at run time. Both
 * conversions read the current screen size and rebuild the matrices on each call.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Application.h"
#include "engine/Registry.h"
#include "engine/SceneAtLoad.h"
#include "engine/Transform.h"

namespace engine {

void Camera::Describe(FieldList<Camera>& f) {
  f.Field("fieldOfView", &Camera::fieldOfView, Limit::Above(0).Below(180));
  f.Field("nearClip", &Camera::nearClip, Limit::AboveTo(0, 1e6));
  f.Field("farClip", &Camera::farClip, Limit::AboveTo(0, 1e6));
  f.Field("clearColor", &Camera::clearColor, Limit::Between(0, 1));
  f.InScene([](const Camera& camera, const ContentCheck& at, const SceneAtLoad& scene) {
    // Only the main camera draws and casts taps: a second one would never show, and a scene
    // whose cameras are all off or untagged would draw nothing and take no tap.
    const std::vector<Camera*> all = scene.All<Camera>();
    const GameObject& mine = camera.gameObject();
    if (mine.GetComponent<Camera>() != &camera)
      at.FailEntry("a second Camera on '" + mine.Name() + "'; expected one camera per object");
    auto isMain = [&](const Camera& c) {
      return c.gameObject().CompareTag(Camera::MainTag) && scene.ActiveAtStart(c.gameObject());
    };
    const auto main = std::find_if(all.begin(), all.end(), [&](const Camera* c) { return isMain(*c); });
    if (main == all.end()) {
      // The check runs for each camera, so only the first in the scene reports a missing main
      // camera; otherwise the same error would repeat.
      if (all.front() == &camera)
        at.FailEntry(std::string("no active camera tagged \"") + Camera::MainTag + "\" in the scene ('" + mine.Name() +
                     "' is " + (scene.ActiveAtStart(mine) ? "not tagged so" : "inactive") +
                     "): nothing would be drawn; expected one main camera");
      return;
    }
    // The first main camera found passes; each further one reports itself and names the first.
    if (*main != &camera && isMain(camera))
      at.FailEntry("a second main camera: '" + (*main)->gameObject().Name() +
                   "' is already the active camera tagged \"" + Camera::MainTag + "\"; expected one");
  });
}
HERD_REGISTER_COMPONENT(Camera);

Camera* Camera::Main() {
  if (!Application::Exists()) return nullptr;
  Camera* main = nullptr;
  Application::Current().ForEachActive<Camera>([&](Camera& c) {
    // The first match is kept while the loop visits the rest.
    if (!main && c.gameObject().CompareTag(Camera::MainTag)) main = &c;
  });
  return main;
}

float Camera::Aspect() const {
  glm::ivec2 size = Application::Current().ScreenSize();
  // A screen of zero height gives 1 instead of a division by zero.
  return size.y > 0 ? float(size.x) / float(size.y) : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  const glm::vec3 p = t.Position();
  return glm::lookAtLH(p, p + t.ForwardDir(), t.UpDir());
}

glm::mat4 Camera::ProjectionMatrix() const {
  // Left-handed, with depth from -1 to 1. ScreenPointToRay unprojects at exactly those two depths,
  // so the two must change together.
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), Aspect(), nearClip, farClip);
}

Ray Camera::ScreenPointToRay(glm::vec2 screenPoint) const {
  glm::ivec2 size = Application::Current().ScreenSize();
  // Maps pixels to -1..1: on an 800x600 screen, (400, 300) becomes (0, 0) and (800, 600) becomes
  // (1, 1).
  glm::vec2 ndc = glm::vec2(screenPoint.x / float(size.x), screenPoint.y / float(size.y)) * 2.0f - 1.0f;
  glm::mat4 inv = glm::inverse(ProjectionMatrix() * ViewMatrix());
  glm::vec4 nearP = inv * glm::vec4(ndc, -1, 1);
  glm::vec4 farP = inv * glm::vec4(ndc, 1, 1);
  glm::vec3 a = glm::vec3(nearP) / nearP.w;
  glm::vec3 b = glm::vec3(farP) / farP.w;
  // The direction runs from the near-plane point to the far-plane point, but the origin is the
  // camera itself, so distances along the ray count from the camera and not from the near plane.
  return Ray{transform().Position(), glm::normalize(b - a)};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  glm::ivec2 size = Application::Current().ScreenSize();
  glm::vec4 clip = ProjectionMatrix() * ViewMatrix() * glm::vec4(world, 1);
  glm::vec3 ndc = glm::vec3(clip) / (clip.w != 0 ? clip.w : 1e-6f);
  float depth = glm::dot(world - transform().Position(), transform().ForwardDir());
  return glm::vec3((ndc.x + 1) * 0.5f * float(size.x), (ndc.y + 1) * 0.5f * float(size.y), depth);
}

}  // namespace engine
