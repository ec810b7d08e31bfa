/*
 * Captures one rotation at the first frame and writes it back as the world rotation on later
 * frames, which cancels the parent's turning.
 */
#include "ambient/UiLookAtCamera.h"

#include "engine/Registry.h"
#include "engine/Transform.h"

namespace Pelmor {

void UiLookAtCamera::Describe(engine::FieldList<UiLookAtCamera>& f) {
  f.Field("m_UseRelativeRotation", &UiLookAtCamera::m_UseRelativeRotation);
  f.Field("x", &UiLookAtCamera::x, engine::Limit::Between(-360, 360));
}
HERD_REGISTER_COMPONENT(UiLookAtCamera);

void UiLookAtCamera::OnFirstFrame() {
  // The element must have a parent; without one it keeps its own rotation.
  if (engine::Transform* parent = transform().Parent()) m_RelativeRotation = parent->LocalRotation();
  else m_RelativeRotation = transform().Rotation();
}

void UiLookAtCamera::OnFrame() {
  if (!m_UseRelativeRotation) return;
  transform().Rotation(m_RelativeRotation);
  // Written second so that it wins over the stored rotation; the factor turns degrees into
  // radians, 90 into about 1.571.
  if (x != 0) transform().Rotation(glm::quat(glm::vec3(x * 0.017453292f, 0, 0)));
}

}  // namespace Pelmor
