#include "animals/BodySpacing.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "animals/AnimalBody.h"
#include "animals/AnimalLevel.h"
#include "engine/Application.h"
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
/// animal asking who hunts it walks the few killers rather than the whole herd. One per
/// application: frame numbers start again with each.
class HerdKillers final : public engine::Service {
 public:
  const std::vector<engine::Ref<AnimalBody>>& Now() {
    const auto& herd = AnimalLevel::Herd();
    if (frame_ != engine::Time::FrameCount() || herdData_ != herd.data() || herdSize_ != herd.size()) {
      frame_ = engine::Time::FrameCount();
      herdData_ = herd.data();
      herdSize_ = herd.size();
      killers_.clear();
      for (const auto& animal : herd)
        if (animal && animal->killer) killers_.push_back(animal);
    }
    return killers_;
  }

 private:
  std::vector<engine::Ref<AnimalBody>> killers_;
  int64_t frame_ = -1;
  const void* herdData_ = nullptr;  // compared only: which list the killers were gathered from
  size_t herdSize_ = 0;
};
}  // namespace

BodySpacing::Siblings BodySpacing::FindSiblings() const {
  Siblings s;
  s.agent = GetComponent<engine::NavAgent>();
  s.body = GetComponent<AnimalBody>();
  s.model = s.body ? s.body->Model() : nullptr;
  return s;
}

float BodySpacing::Wanted() const { return Wanted(siblings_.Holds() ? siblings_.Value() : FindSiblings()); }

float BodySpacing::Wanted(const Siblings& siblings) const {
  const AnimalBody* body = siblings.body;
  if (!body) return std::max(radius, 0.0f);
  const engine::Transform* model = siblings.model;
  const float room = std::max(radius, 0.0f) * (model ? std::abs(model->LocalScale().x) : 1.0f);
  // A hunter and its victim meet as their triggers say, whatever their bodies.
  if (body->CurrentState() == AnimalType::Hunting && body->target && Gap(*body, room, *body->target) < closingIn)
    return kHunterRoom;
  for (const auto& hunter : engine::Application::Current().GetService<HerdKillers>().Now())
    if (hunter && hunter->target.Get() == body && hunter->CurrentState() == AnimalType::Hunting &&
        Gap(*body, room, *hunter) < closingIn)
      return kHunterRoom;
  return room;
}

void BodySpacing::OnFrame() {
  const Siblings& siblings = siblings_.Get([this](Siblings& s) { s = FindSiblings(); });
  engine::NavAgent* agent = siblings.agent;
  // Looked for again next frame while one is missing.
  if (!agent || !siblings.body || !siblings.model) siblings_.Forget();
  if (!agent) return;
  // Off the surface (falling in, hidden) the animal will land among others: it starts small.
  if (!agent->OnSurface()) room_ = kHunterRoom;
  const float wanted = Wanted(siblings);
  // The room narrows at once and widens at `widening`, so neighbours are eased apart, not shoved.
  room_ = wanted <= room_ ? wanted : std::min(wanted, room_ + std::max(widening, 0.0f) * engine::Time::DeltaTime());
  if (std::abs(agent->Spacing() - room_) > 1e-4f) agent->Spacing(room_);
}
