/*
 * Moves the main camera towards the placement that the leading virtual camera asks for. Enabling a
 * virtual camera brings up the CameraRig service, whose stage hook calls Place with the frame's
 * time. Place picks the leader through Active, asks it through Wanted for a position and a look
 * point, and then either jumps there or closes part of the gap.
 */
#include "engine/camera/VirtualCamera.h"

#include <cmath>
#include <glm/gtx/quaternion.hpp>

#include "engine/camera/Camera.h"
#include "engine/Registry.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/camera/CameraRig.h"

namespace engine {

void VirtualCamera::Describe(FieldList<VirtualCamera>& f) {
  f.Field("follow", &VirtualCamera::follow);
  f.Field("lookAt", &VirtualCamera::lookAt);
  f.Field("followOffset", &VirtualCamera::followOffset, Limit::Between(-1e4, 1e4));
  f.Field("aimOffset", &VirtualCamera::aimOffset, Limit::Between(-1e4, 1e4));
  f.Field("positionDamping", &VirtualCamera::positionDamping, Limit::Between(0, 100));
  f.Field("aimDamping", &VirtualCamera::aimDamping, Limit::Between(0, 100));
  f.Field("priority", &VirtualCamera::priority);
}
HERD_REGISTER_COMPONENT(VirtualCamera);

void VirtualCamera::OnEnabled() {
  // The flag stays set until this camera first drives the main camera, so its first placement is a
  // cut; taking over again later glides from wherever the main camera is.
  snapNext_ = true;
  Application::Current().GetService<CameraRig>();
}

bool VirtualCamera::Wanted(glm::vec3& position, glm::vec3& lookPoint) const {
  Transform* f = follow.Get();
  Transform* l = lookAt.Get();
  if (!f && !l) return false;
  // Without a follow target the camera stays at its own position; without a look-at target it
  // keeps its own forward direction.
  position = f ? f->Position() + followOffset : transform().Position();
  lookPoint = l ? l->Position() + aimOffset : position + transform().ForwardDir();
  return true;
}

CameraRig::CameraRig() {
  hook_ = Application::Current().AddStageHook(FrameStage::CameraPlacement, [this] { Place(Time::DeltaTime()); });
}

CameraRig::~CameraRig() {
  // The hook captures `this`, so it must not outlive the rig.
  if (Application::Exists()) Application::Current().RemoveStageHook(hook_);
}

VirtualCamera* CameraRig::Active() {
  VirtualCamera* best = nullptr;
  Application::Current().ForEachActive<VirtualCamera>([&](VirtualCamera& v) {
    // Strictly greater, so a tie keeps the first one visited: priorities 10, 20, 20 pick the
    // second.
    if (!best || v.priority > best->priority) best = &v;
  });
  return best;
}

namespace {
// Fraction of the gap to close this step so that most of it (about 95%) goes in `damping` s.
float Blend(float damping, float dt) {
  if (damping <= 0) return 1;
  // With damping 0.4 and dt 0.4 this is 1 - exp(-3), about 0.95. The exponential makes two half
  // steps close as much as one whole step, so the motion does not depend on the frame rate.
  return 1 - std::exp(-3.0f * dt / damping);
}
}  // namespace

void CameraRig::Place(float dt) {
  Camera* camera = Camera::Main();
  VirtualCamera* v = Active();
  if (!camera || !v) return;
  glm::vec3 position, lookPoint;
  // Returning before the flag is cleared keeps a requested snap pending until there is a target.
  if (!v->Wanted(position, lookPoint)) return;
  Transform& t = camera->transform();
  const bool snap = v->snapNext_;
  v->snapNext_ = false;
  const glm::vec3 from = t.Position();
  t.Position(snap ? position : glm::mix(from, position, Blend(v->positionDamping, dt)));
  // Aims from the position just set, not the wanted one, so the look point stays centred while the
  // camera still lags behind.
  const glm::vec3 dir = lookPoint - t.Position();
  // A look point on top of the camera gives no direction to normalize, so the old rotation stays.
  if (glm::length(dir) < 1e-5f) return;
  const glm::quat aim = glm::quatLookAtLH(glm::normalize(dir), Transform::Up);
  t.Rotation(snap ? aim : glm::slerp(t.Rotation(), aim, Blend(v->aimDamping, dt)));
}

}  // namespace engine
