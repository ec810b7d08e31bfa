/*
 * Places the object that the virtual camera follows and looks at. The first frame restores the
 * stored mode, wires both toggles and hands this object's transform to the camera. From then on
 * SetCenter picks one point a frame and moves the transform there, while the toggle listeners
 * steer it through `_onlyPlayer` and `start`, which it reads on its next run.
 */
#include "puzzle/CameraFollowerCenter.h"

#include "engine/Prefs.h"
#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/graph/Operations.h"
#include "engine/ui/UiToggle.h"
#include "toolkit/PelmorExtensions.h"

namespace {
constexpr const char* kOnlyPlayerKey = "cameraOnlyPlayer";
}

void CameraFollowerCenter::Describe(engine::FieldList<CameraFollowerCenter>& f) {
  f.Field("myCamera", &CameraFollowerCenter::myCamera);
  f.Field("start", &CameraFollowerCenter::start);
  f.Field("center", &CameraFollowerCenter::center);
  f.Field("player", &CameraFollowerCenter::player);
  f.Field("temporary", &CameraFollowerCenter::temporary);
  f.Field("toggle", &CameraFollowerCenter::toggle);
  f.Field("moveToggle", &CameraFollowerCenter::moveToggle);
}
HERD_REGISTER_COMPONENT(CameraFollowerCenter);
HERD_REGISTER_OPERATION_AS(CameraFollowerCenter, OnlyPlayer,
                           [](CameraFollowerCenter& c, bool value) { c.OnlyPlayer(value); }, {"value"});
HERD_REGISTER_OPERATION(CameraFollowerCenter, CacheOnlyPlayer);

void CameraFollowerCenter::OnFirstFrame() {
  _onlyPlayer = engine::Prefs::GetInt(kOnlyPlayerKey) > 0;
  toggle->IsOn(_onlyPlayer);
  toggle->OnValueChanged.AddListener(*this, [this](bool value) { ChangeValue(value); });
  moveToggle->IsOn(start);
  moveToggle->OnValueChanged.AddListener(*this, [this](bool value) { ChangeMove(value); });
  myCamera->follow = transform();
  myCamera->lookAt = transform();
}

void CameraFollowerCenter::ChangeOnly(bool value) {
  _onlyPlayer = value;
  engine::Prefs::SetInt(kOnlyPlayerKey, value ? 1 : 0);
  toggle->IsOn(value);
}

void CameraFollowerCenter::ChangeMove(bool value) {
  start = value;
  moveToggle->IsOn(value);
}

void CameraFollowerCenter::SetCenter() {
  // This test comes before `temporary` is read, so a stopped follow or an unset `center` holds the
  // target still even while `temporary` is set.
  if (!start || !center) return;
  glm::vec3 p = center->Position();
  // With `center` at x 0 and `player` at x 4 the target lands at x 2, or at x 4 in player-only
  // mode; without a player it stays on `center`.
  if (player) p = _onlyPlayer ? player->Position() : Pelmor::PelmorExtensions::GetBetweenPoint(p, player->Position(), 0.5f);
  if (temporary) p = temporary->Position();
  transform().Position(p);
}
