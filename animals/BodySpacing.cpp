#include "animals/BodySpacing.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "animals/AnimalBody.h"
#include "animals/AnimalLevel.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"

HERD_REGISTER_COMPONENT(BodySpacing);

void BodySpacing::Describe(engine::FieldList<BodySpacing>& f) {
  f.Field("radius", &BodySpacing::radius, engine::Limit::Between(0, 1e4))
      .Field("closingIn", &BodySpacing::closingIn, engine::Limit::Between(0, 1e4))
      .Field("widening", &BodySpacing::widening, engine::Limit::Between(0, 1e4));
}

namespace {
/// [Units: m] The gap between two animals' rooms (negative when they overlap).
float Gap(const AnimalBody& a, float roomOfA, const AnimalBody& b) {
  const glm::vec3 from = a.transform().Position(), to = b.transform().Position();
  return std::hypot(to.x - from.x, to.z - from.z) - roomOfA - (b.agent ? b.agent->CrowdRadius() : 0.0f);
}

/// The herd's killers, gathered once a frame (and again when the herd changes), so that every
/// animal asking who hunts it walks the few killers rather than the whole herd.
const std::vector<engine::Ref<AnimalBody>>& Killers() {
  static std::vector<engine::Ref<AnimalBody>> killers;
  static int64_t frame = -1;
  static const void* herdData = nullptr;
  static size_t herdSize = 0;
  const auto& herd = AnimalLevel::Herd();
  if (frame != engine::Time::FrameCount() || herdData != herd.data() || herdSize != herd.size()) {
    frame = engine::Time::FrameCount();
    herdData = herd.data();
    herdSize = herd.size();
    killers.clear();
    for (const auto& animal : herd)
      if (animal && animal->killer) killers.push_back(animal);
  }
  return killers;
}
}  // namespace

void BodySpacing::FindSiblings() const {
  if (siblingsAt_ == engine::Object::Deaths() && modelAt_ == engine::Transform::Reparents() && agent_ && body_ &&
      model_)
    return;
  agent_ = GetComponent<engine::NavAgent>();
  body_ = GetComponent<AnimalBody>();
  model_ = body_ ? body_->Model() : nullptr;
  siblingsAt_ = engine::Object::Deaths();
  modelAt_ = engine::Transform::Reparents();
}

float BodySpacing::Wanted() const {
  FindSiblings();
  const AnimalBody* body = body_;
  if (!body) return std::max(radius, 0.0f);
  const engine::Transform* model = model_;
  const float room = std::max(radius, 0.0f) * (model ? std::abs(model->LocalScale().x) : 1.0f);
  // A hunter and its victim meet as their triggers say, whatever their bodies.
  if (body->CurrentState() == AnimalType::Hunting && body->target && Gap(*body, room, *body->target) < closingIn)
    return kHunterRoom;
  for (const auto& hunter : Killers())
    if (hunter && hunter->target.Get() == body && hunter->CurrentState() == AnimalType::Hunting &&
        Gap(*body, room, *hunter) < closingIn)
      return kHunterRoom;
  return room;
}

void BodySpacing::OnFrame() {
  FindSiblings();
  engine::NavAgent* agent = agent_;
  if (!agent) return;
  // The agent, the body and the model lie apart: one wait for all three, not three in a row.
  agent->Prefetch();
  if (body_) body_->Prefetch();
  if (model_) model_->Prefetch();
  // Off the surface (falling in, hidden) the animal will land among others: it starts small.
  if (!agent->OnSurface()) room_ = kHunterRoom;
  const float wanted = Wanted();
  // The room narrows at once and widens at `widening`, so neighbours are eased apart, not shoved.
  room_ = wanted <= room_ ? wanted : std::min(wanted, room_ + std::max(widening, 0.0f) * engine::Time::DeltaTime());
  if (std::abs(agent->Spacing() - room_) > 1e-4f) agent->Spacing(room_);
}
