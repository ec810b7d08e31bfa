/*
 * Switches a group's objects on and off by how tall the group looks on screen. PickAll runs each
 * active group through Pick, which turns the camera's view into a height fraction, the fraction
 * into a level index, and passes that to Show. Show alone writes the current index, where an index
 * equal to the level count means culled.
 */
#include "engine/DetailLevels.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {

HERD_REGISTER_COMPONENT(DetailLevels);

void DetailLevel::Describe(FieldList<DetailLevel>& f) {
  f.Field("screenRelativeTransitionHeight", &DetailLevel::screenRelativeTransitionHeight, Limit::Between(0, 1));
  f.Field("fadeTransitionWidth", &DetailLevel::fadeTransitionWidth, Limit::Between(0, 1));
  f.Field("objects", &DetailLevel::objects);
}

void DetailLevels::Describe(FieldList<DetailLevels>& f) {
  f.Field("size", &DetailLevels::size, Limit::AboveTo(0, 1e4));
  f.Field("levels", &DetailLevels::levels_);
}

void DetailLevels::OnCreate() { Show(0); }

void DetailLevels::Levels(std::vector<DetailLevel> levels) {
  levels_ = std::move(levels);
  Show(std::min(current_, LevelCount()));
}

int DetailLevels::LevelFor(float screenRelativeHeight) const {
  // The first match wins, so heights must fall from level to level: with 0.6, 0.3 and 0.1, a
  // height of 0.3 gives 1 and 0.05 gives 3, culled.
  for (int i = 0; i < LevelCount(); ++i)
    if (screenRelativeHeight >= levels_[size_t(i)].screenRelativeTransitionHeight) return i;
  return LevelCount();
}

float DetailLevels::ScreenRelativeHeight(const Camera& camera) const {
  const glm::vec3 scale = glm::abs(transform().LossyScale());
  const float height = size * std::max({scale.x, scale.y, scale.z});
  const float distance = glm::length(transform().Position() - camera.transform().Position());
  // World height visible at that distance: at 10 m with a 90 degree field of view it is 20 m, so a
  // 2 m object yields 0.1.
  const float view = 2 * distance * std::tan(glm::radians(camera.fieldOfView) * 0.5f);
  // Inside the near plane the object fills the screen.
  if (distance <= camera.nearClip || view <= 0) return 1e9f;
  return height / view;
}

void DetailLevels::Pick(const Camera& camera) { Show(LevelFor(ScreenRelativeHeight(camera))); }

void DetailLevels::Show(int level) {
  current_ = std::clamp(level, 0, LevelCount());
  auto inCurrent = [&](const GameObject* go) {
    if (current_ >= LevelCount()) return false;
    for (const auto& o : levels_[size_t(current_)].objects)
      if (o.Get() == go) return true;
    return false;
  };
  // Objects shared with the new level are skipped here, so they stay active instead of being
  // switched off and on again.
  for (const auto& l : levels_)
    for (const auto& o : l.objects)
      if (GameObject* go = o.Get(); go && !inCurrent(go) && go->ActiveSelf()) go->SetActive(false);
  if (current_ < LevelCount())
    for (const auto& o : levels_[size_t(current_)].objects)
      if (GameObject* go = o.Get(); go && !go->ActiveSelf()) go->SetActive(true);
}

void DetailLevels::PickAll() {
  if (!Application::Exists()) return;
  Camera* camera = Camera::Main();
  Application::Current().ForEachActive<DetailLevels>([&](DetailLevels& group) {
    if (camera) group.Pick(*camera);
    else if (group.CurrentLevel() != 0) group.Show(0);
  });
}

}  // namespace engine
