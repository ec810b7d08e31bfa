/*
 * Points out the surviving killers once a level is lost. OnFrame detects the turn to a loss and
 * calls Reveal, which fills three lists matched by index: killer, glow and icon. While the loss
 * lasts OnFrame moves and pulses the glows, and OnAfterFrame projects each killer to the screen to
 * place its icon. The camera is steered through the follower's `temporary` target.
 */
#include "puzzle/KillerReveal.h"

#include <cmath>

#include "animals/AnimalBody.h"
#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "puzzle/CameraFollowerCenter.h"
#include "puzzle/PuzzleManager.h"

HERD_REGISTER_COMPONENT(KillerReveal);

void KillerReveal::Describe(engine::FieldList<KillerReveal>& f) {
  f.Field("icon", &KillerReveal::icon).Field("iconSize", &KillerReveal::iconSize).Field("iconHeight", &KillerReveal::iconHeight);
}

void KillerReveal::OnFrame() {
  const auto* game = engine::Application::Current().FindFirst<PuzzleManager>();
  // An empty optional does not equal false, so an undecided level is not taken for a lost one.
  const bool lost = game && game->Result() == false;
  if (lost && !revealed_) Reveal();
  // Remembering the state makes Reveal run on the first frame of a loss only, and lets a later
  // loss reveal afresh.
  revealed_ = lost;
  if (!lost) return;
  since_ += engine::Time::DeltaTime();
  // A slow pulse, so the glow reads as a highlight rather than a shadow.
  const float pulse = 0.55f + 0.25f * std::sin(since_ * 6.0f);
  for (size_t i = 0; i < killers_.size(); ++i) {
    if (!killers_[i] || !glows_[i]) continue;
    glows_[i]->transform().Position(killers_[i]->transform().Position() + glm::vec3(0, 0.02f, 0));
    glows_[i]->GetComponent<engine::MeshRenderer>()->color.a = pulse;
  }
}

void KillerReveal::OnAfterFrame() {
  // After the camera has moved, so the icons sit on what is drawn this frame.
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) return;
  for (size_t i = 0; i < killers_.size(); ++i) {
    if (!killers_[i] || !icons_[i]) continue;
    auto* rect = icons_[i]->GetComponent<engine::UiRect>();
    const engine::UiCanvas* canvas = rect->Canvas();
    // The projection gives pixels but the rect is placed in canvas units: at a scale factor of 2,
    // pixel 960 becomes 480.
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    const glm::vec3 at = camera->WorldToScreenPoint(killers_[i]->transform().Position() + glm::vec3(0, iconHeight, 0));
    // A point behind the camera still projects to some x and y, so depth decides visibility. It is
    // set both ways each frame, so an icon comes back when its killer is in front again.
    icons_[i]->SetActive(at.z > 0);
    rect->anchoredPosition = glm::vec2(at.x, at.y) / scale;
  }
}

void KillerReveal::Reveal() {
  killers_.clear();
  glows_.clear();
  icons_.clear();
  since_ = 0;
  const auto& herd = PuzzleManager::Instance().ALiveAnimals();
  auto* canvas = engine::Application::Current().FindFirst<engine::UiCanvas>();
  glm::vec3 middle(0);
  for (const auto& animal : herd) {
    // Killers already out of play are inactive and get no mark.
    if (!animal || !animal->killer || !animal->gameObject().ActiveInHierarchy()) continue;
    killers_.push_back(animal);
    middle += animal->transform().Position();

    engine::GameObject& glow = engine::GameObject::Create("Killer Glow", &transform());
    auto& disc = glow.AddComponent<engine::MeshRenderer>();
    disc.shape = engine::MeshShape::Cylinder;
    disc.scale = {1.3f, 0.02f, 1.3f};
    disc.color = {0.95f, 0.15f, 0.12f, 0.6f};
    disc.unlit = true;
    disc.castsShadow = false;
    disc.receivesShadow = false;
    glow.transform().Position(animal->transform().Position() + glm::vec3(0, 0.02f, 0));
    glows_.emplace_back(glow);

    if (!canvas) {
      // An empty entry keeps `icons_` in step with `killers_`; OnAfterFrame skips it, and the glow
      // still shows.
      icons_.emplace_back();
      continue;
    }
    engine::GameObject& mark = engine::GameObject::Create("Killer Icon", &canvas->transform());
    mark.transform().SiblingIndex(0);  // drawn first: the counter and the end card go over it
    auto& rect = mark.AddComponent<engine::UiRect>();
    // Anchored to the bottom-left corner, the rect's position can be the projected point itself,
    // and the bottom-centre pivot stands the icon on that point.
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.pivot = {0.5f, 0.0f};
    rect.size = {iconSize, iconSize};
    mark.AddComponent<engine::UiImage>().sprite = icon;
    icons_.emplace_back(mark);
  }
  // Leaves the camera alone when nobody is marked, and keeps the average below from dividing by
  // zero.
  if (killers_.empty()) return;
  middle /= static_cast<float>(killers_.size());
  // The follow camera's own hook for a passing point of interest: it damps towards it.
  if (auto* follower = engine::Application::Current().FindFirst<CameraFollowerCenter>()) {
    // The focus object is made on the first reveal that needs it, then just moved.
    if (!focus_) focus_ = engine::Ref<engine::GameObject>(engine::GameObject::Create("Killer Focus", &transform()));
    focus_->transform().Position(middle);
    follower->temporary = engine::Ref<engine::Transform>(focus_->transform());
  }
}
