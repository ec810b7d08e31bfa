#pragma once
#include <functional>
#include <vector>

#include "animals/AnimalSetting.h"
#include "animals/AnimalState.h"
#include "animals/AnimalType.h"
#include "engine/Content.h"
#include "engine/Layers.h"
#include "engine/Ref.h"
#include "toolkit/IEasyPool.h"
#include "toolkit/SingletonState.h"

namespace engine {
class Animator;
class CapsuleCollider;
class NavAgent;
class PhysicsBody;
}  // namespace engine
class EasyRagdoll;

/// The component of every animal of the herd: its state machine over AnimalType (the states are
/// the AnimalState* classes) and what the states share: the killer flag, the tuning, the
/// navigation agent, the trigger volume, the animators and a hunting killer's victim. It also
/// drops the animal in at the start of play, tests it when tapped, lets a hunting killer eat it
/// on contact, grows a killer after a meal and resets the animal when the pool takes it back.
///
/// The first child of the animal is its model: its local scale is the visible size (0.4 after a
/// recycle, 0.1 more per meal); the root's scale carries the appear and vanish tweens.
///
/// Main thread only.
class AnimalBody final : public Pelmor::SingletonState<AnimalType, AnimalState>, public Pelmor::IEasyPool {
 public:
  /// The animal is a secret killer.
  bool killer = false;
  /// Layers whose colliders count as animals for contacts; the "Animal" layer after setup.
  engine::LayerMask layer;
  engine::AssetRef<AnimalSetting> setting;
  /// The ragdoll switch; the body itself never uses it.
  engine::Ref<EasyRagdoll> ragdoll;
  engine::Ref<engine::PhysicsBody> rig;
  engine::Ref<engine::CapsuleCollider> collider;
  /// Every animator that receives the animal's triggers.
  std::vector<engine::Ref<engine::Animator>> anis;
  engine::Ref<engine::NavAgent> agent;
  /// Falling into the arena (true until the landing of FallIn).
  bool flying = true;
  /// The victim this killer chases; empty outside Hunting.
  engine::Ref<AnimalBody> target;

  void SetKiller() { killer = true; }
  /// Stops the agent where it stands (only while the animal is shown).
  void StopMove();
  /// Where a killer goes after idling or walking: Hunting while fewer than two killers of the
  /// herd hunt, otherwise Walking or Daze at even odds.
  AnimalType CheckHunting();
  /// Shows the hidden animal 0.1 s later and drops it in at a random moment; Walking on landing
  /// (between 0.1 s and 3 s after the call).
  void FallIn();
  /// The killer eats: Eating, grows, and `callback` runs 0.15 s later.
  void KillOne(std::function<void()> callback);

  /// The last tap this animal got came while play was on and its state ignores taps (landing,
  /// hopping, dying or posing at the end), so it tested nothing.
  bool TapRefused() const { return tapRefused_; }

  void OnOjbectUsing() override {}
  void OnOjbectRecycle() override;

  /// The model (the first child), or nullptr for a template without one.
  engine::Transform* Model() const;

  static void Describe(engine::FieldList<AnimalBody>& f);

 protected:
  void OnFirstFrame() override;
  void OnTap() override;
  void OnTrigger(engine::Collider& other) override;

 private:
  void UpdateSetting();
  void TriggerCheck();

  bool tapRefused_ = false;
};
