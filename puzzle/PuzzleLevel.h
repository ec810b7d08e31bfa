#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/mesh/Material.h"
#include "puzzle/AutoAirWall.h"

/// The arena of a puzzle level: its spawn point and its floor, fenced in by air walls that stop
/// bodies and carve the walkable surface. The walls are raised once, at creation.
class PuzzleLevel : public engine::Component {
 public:
  static void Describe(engine::FieldList<PuzzleLevel>& f);
  engine::Ref<engine::Transform> bornPlace;
  /// A unit-size shape scaled to the arena: local scale x and z are its width and depth.
  engine::Ref<engine::Transform> floor;
  AutoAirWall autoAirWall;

  /// The spawn point's world position.
  glm::vec3 BornPosition() const;

  /// Gives every descendant named "Floor" the material `floor`, not searching inside one.
  static void CheckChild(engine::Transform& trans, const engine::Material& floor);

 protected:
  void OnCreate() override;
};

/// The same walls around the floor object it sits on, without carving the walkable surface.
class AutoAirWallCreate : public engine::Component {
 public:
  static void Describe(engine::FieldList<AutoAirWallCreate>& f);
  AutoAirWall autoAirWall;

 protected:
  void OnCreate() override;
};

/// Carries two references for the scene; no behaviour of its own.
class ObstacleFence : public engine::Component {
 public:
  static void Describe(engine::FieldList<ObstacleFence>& f);
  engine::Ref<engine::GameObject> animal;

 private:
  friend struct ObstacleFenceFields;
  engine::Ref<engine::GameObject> fence;
};
