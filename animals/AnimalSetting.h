#pragma once
#include <glm/vec2.hpp>

#include "engine/Registry.h"

/// Tuning of one kind of animal, a settings asset that animal templates name
/// ({"type": "AnimalSetting", "fields": {...}}). A new asset starts with the values below.
struct AnimalSetting {
  /// [Units: m/s] Navigation agent speed.
  float speed = 2.7f;
  /// [Units: degrees/s] Navigation agent turning speed.
  float angularSpeed = 360.0f;
  /// [Units: m] [Limit: 0..2] Navigation agent radius; the trigger volume's radius is 1.4 times it.
  float radius = 0.25f;
  /// The physics body is made kinematic and ignores gravity.
  bool IK = true;
  /// [Units: m] Radius around the animal in which wandering picks its destinations.
  float range = 3.0f;
  /// Length of a normal animal's walk, in destination changes.
  int walkTime = 3;
  /// [Units: s] (minimum, maximum) length of an eating spell.
  glm::vec2 eatTime{1.0f, 2.0f};
  /// [Limit: 0..1] Chance that a normal animal goes eating after an idle spell.
  float hungry = 0.3f;
  /// [Units: s] (minimum, maximum) length of an idle spell.
  glm::vec2 dazeTime{1.0f, 3.0f};

  static void Describe(engine::FieldList<AnimalSetting>& f);
};
