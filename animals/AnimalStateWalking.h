#pragma once
#include <glm/vec3.hpp>

#include "animals/AnimalState.h"

/// Wandering: a new random destination every 0.6 s (plus at most two frames), `walkTime`
/// changes for a normal animal, one for a killer; then Daze, or CheckHunting for a killer.
class AnimalStateWalking : public AnimalState {
 public:
  /// [Units: m/s] Speeds at or below this count as standing.
  static constexpr float PassSpeed = 0.1f;
  /// [Units: m] Distances at or below this count as arrived.
  static constexpr float CloseDistance = 0.2f;
  /// [Units: s] Time between destination changes.
  static constexpr float CloseTime = 0.6f;

  void StateEnter(Pelmor::SingletonStateBase& state) override;
  void StateExit(Pelmor::SingletonStateBase& state) override;
  engine::Routine Coroutine() override;

  int WalkTimesDone() const { return _walkTimes; }
  int WalkTimesAllowed() const { return walkTimes; }

 private:
  int _walkTimes = 0;
  int walkTimes = 0;
  glm::vec3 _targetPosition{0.0f};
};
