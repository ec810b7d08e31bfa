#include "animals/AnimalBody.h"

#include <string>

#include "animals/AnimalLevel.h"
#include "animals/EasyRagdoll.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/DetailLevels.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/EventManager.h"
#include "toolkit/PelmorExtensions.h"
#include "toolkit/PelmorStringExtensions.h"

using Pelmor::EventManager;
using Pelmor::PelmorExtensions;
using Pelmor::PelmorStringExtensions;

HERD_REGISTER_COMPONENT(AnimalBody);

void AnimalBody::Describe(engine::FieldList<AnimalBody>& f) {
  Pelmor::SingletonState<AnimalType, AnimalState>::DescribeMachine(f);
  f.Field("killer", &AnimalBody::killer)
      .Field("layer", &AnimalBody::layer)
      .Field("setting", &AnimalBody::setting)
      .Field("ragdoll", &AnimalBody::ragdoll)
      .Field("rig", &AnimalBody::rig)
      .Field("collider", &AnimalBody::collider)
      .Field("anis", &AnimalBody::anis)
      .Field("agent", &AnimalBody::agent);
}

engine::Transform* AnimalBody::Model() const {
  return transform().ChildCount() > 0 ? &transform().GetChild(0) : nullptr;
}

void AnimalBody::OnFirstFrame() { UpdateSetting(); }

void AnimalBody::UpdateSetting() {
  agent = GetComponent<engine::NavAgent>();
  collider = GetComponent<engine::CapsuleCollider>();
  rig = GetComponent<engine::PhysicsBody>();
  layer = engine::LayerMask::Of(kAnimalLayer);
  gameObject().Layer(6);

  agent->Speed(setting->speed);
  agent->AngularSpeed(setting->angularSpeed);
  if (setting->IK) {
    rig->IsKinematic(true);
    rig->UseGravity(false);
  }
  agent->Radius(setting->radius);

  collider->IsTrigger(true);
  collider->Radius(setting->radius * 1.4f);
  collider->Height(1.5f);
  collider->Center({0.0f, 0.75f, 0.0f});

  // The last level's threshold goes to 0 so a small animal on screen is never culled.
  if (auto* lod = gameObject().FindInChildren<engine::DetailLevels>(true)) {
    auto levels = lod->Levels();
    if (!levels.empty()) {
      levels.back().screenRelativeTransitionHeight = 0.0f;
      lod->Levels(levels);
    }
  }
}

void AnimalBody::StopMove() {
  if (!gameObject().ActiveInHierarchy()) return;
  agent->IsStopped(true);
  agent->Destination(transform().Position());
}

AnimalType AnimalBody::CheckHunting() {
  int hunting = 0;
  for (const auto& animal : AnimalLevel::Herd())
    if (animal && animal->killer && animal->CurrentState() == AnimalType::Hunting) ++hunting;
  if (hunting < 2) return AnimalType::Hunting;
  return engine::Random::Value() > 0.5f ? AnimalType::Walking : AnimalType::Daze;
}

void AnimalBody::FallIn() {
  engine::Transform& root = transform();
  engine::Ref<engine::GameObject> self(gameObject());
  engine::Tweens::Scale(root, 0.0f, 0.1f).OnComplete([self] {
    if (self) self->SetActive(true);
  });
  PelmorExtensions::SetTrigger(anis, "Fly");
  flying = true;
  const float drop = engine::Random::Range(0.0f, 0.5f);
  const float wait = engine::Random::Range(0.1f, 3.0f - drop);
  engine::Tweens::Scale(root, 1.0f, drop * 0.5f).Delay(wait);
  engine::Ref<AnimalBody> body(this);
  engine::Tweens::MoveY(root, 0.0f, drop).Delay(wait).OnComplete([body] {
    if (!body) return;
    body->flying = false;
    // A level that ended (or a death) while the animal was still falling keeps its final state:
    // Dead, Win and Fail are left only through the pool. The agent, kept off in the air, goes on
    // now that there is ground under it.
    const AnimalType now = body->CurrentState();
    if (now == AnimalType::Win || now == AnimalType::Fail) body->agent->Enabled(true);
    if (now == AnimalType::Dead || now == AnimalType::Win || now == AnimalType::Fail) return;
    body->CurrentState(AnimalType::Walking);
  });
}

void AnimalBody::KillOne(std::function<void()> callback) {
  CurrentState(AnimalType::Eating);
  if (engine::Transform* model = Model()) {
    engine::Tweens::Kill(*model);
    engine::Tweens::Scale(*model, model->LocalScale().x + 0.1f, 0.3f);
  }
  agent->Radius(agent->Radius() + 0.1f);
  collider->Radius(collider->Radius() + 0.1f);
  // Tied to the hunter, so the meal ends with it when the pool takes it back.
  CommonPelmor::Invoke(0.15f, std::move(callback)).Target(gameObject());
}

void AnimalBody::OnTap() {
  tapRefused_ = false;
  if (!AnimalLevel::AcceptsTaps()) return;
  static constexpr AnimalType kRefused[] = {AnimalType::Alive, AnimalType::Dead, AnimalType::Click, AnimalType::Fail,
                                            AnimalType::Win};
  for (AnimalType refused : kRefused)
    if (CurrentState() == refused) {
      tapRefused_ = true;
      return;
    }
  TriggerCheck();
}

void AnimalBody::TriggerCheck() {
  CurrentState(killer ? AnimalType::Dead : AnimalType::Click);
  // Two possible lines, built once: a tap in play builds no string.
  static const std::string kKillerLine = "I'm " + PelmorStringExtensions::AddColor("True", {1, 0, 1, 1}) + " killer";
  static const std::string kInnocentLine = "I'm " + PelmorStringExtensions::AddColor("False", {1, 0, 1, 1}) + " killer";
  engine::Log::Info(killer ? kKillerLine : kInnocentLine);
  EventManager::EnemyInfo.Raise(engine::Ref<engine::Transform>(transform()));
}

void AnimalBody::OnTrigger(engine::Collider& other) {
  if (!PelmorExtensions::CompareLayer(layer, other)) return;
  AnimalBody* hunter = other.gameObject().GetComponent<AnimalBody>();
  if (!hunter) return;
  if (hunter->CurrentState() == AnimalType::Hunting && hunter->target.Get() == this) {
    engine::Ref<AnimalBody> victim(this);
    hunter->KillOne([victim] {
      // A level that ended within the meal's delay keeps the herd it ended with: no meal is
      // counted, drawn or heard after the end pose.
      if (!victim) return;
      const AnimalType now = victim->CurrentState();
      if (now == AnimalType::Win || now == AnimalType::Fail) return;
      victim->CurrentState(AnimalType::Dead);
    });
  }
}

void AnimalBody::OnOjbectRecycle() {
  // Nothing of the last level runs on into the next: the fall, the shrink, a meal's call.
  engine::Tweens::Kill(gameObject());
  engine::Tweens::Kill(transform());
  if (engine::Transform* model = Model()) engine::Tweens::Kill(*model);
  CurrentState(AnimalType::Alive);
  killer = false;
  agent->IsStopped(true);
  if (engine::Transform* model = Model()) model->LocalScale(glm::vec3(0.4f));
  // Meals grew the radii; the next level's copy starts from the template's again.
  agent->Radius(setting->radius);
  if (collider) collider->Radius(setting->radius * 1.4f);
}
