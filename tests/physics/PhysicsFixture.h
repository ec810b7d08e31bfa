#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/SphereCollider.h"
#include "support/AppFixture.h"

namespace herd::test {

/// Records the contact and tap hooks of its object as "<object><-<other>" and "<object>.tap",
/// into the fixture's journal when one is set.
class ContactProbe : public engine::Component {
 public:
  static inline std::vector<std::string>* journal = nullptr;
  std::vector<std::string> triggers;
  int taps = 0;
  /// Optional reaction inside the hook (to test callbacks that change the world).
  std::function<void(engine::Collider&)> onTrigger;

 protected:
  void OnTrigger(engine::Collider& other) override {
    triggers.push_back(other.Name());
    if (journal) journal->push_back(Name() + "<-" + other.Name());
    if (onTrigger) onTrigger(other);
  }
  void OnTap() override {
    ++taps;
    if (journal) journal->push_back(Name() + ".tap");
  }
};

/// An application with helpers that build small physics scenes.
class PhysicsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    ContactProbe::journal = &journal;
  }
  void TearDown() override {
    ContactProbe::journal = nullptr;
    AppTest::TearDown();
  }

  engine::Physics& World() { return engine::Physics::Current(); }

  /// A unit box scaled to a 20 x 1 x 20 slab whose top face is at `top`.
  engine::GameObject& CreateFloor(float top = 0.0f) {
    engine::GameObject& floor = engine::GameObject::Create("Floor");
    floor.transform().Position({0, top - 0.5f, 0});
    floor.transform().LocalScale({20, 1, 20});
    floor.AddComponent<engine::BoxCollider>();
    return floor;
  }
  engine::GameObject& CreateBox(const std::string& name, glm::vec3 position, glm::vec3 size, bool trigger = false) {
    engine::GameObject& go = engine::GameObject::Create(name);
    go.transform().Position(position);
    auto& box = go.AddComponent<engine::BoxCollider>();
    box.Size(size);
    box.IsTrigger(trigger);
    return go;
  }
  engine::GameObject& CreateSphere(const std::string& name, glm::vec3 position, float radius, bool trigger = false) {
    engine::GameObject& go = engine::GameObject::Create(name);
    go.transform().Position(position);
    auto& sphere = go.AddComponent<engine::SphereCollider>();
    sphere.Radius(radius);
    sphere.IsTrigger(trigger);
    return go;
  }
  /// A trigger capsule standing on its base at `base` (radius 0.5, height 2 unless given).
  engine::GameObject& CreateCapsule(const std::string& name, glm::vec3 base, float radius = 0.5f, float height = 2.0f) {
    engine::GameObject& go = engine::GameObject::Create(name);
    go.transform().Position(base);
    auto& capsule = go.AddComponent<engine::CapsuleCollider>();
    capsule.Radius(radius);
    capsule.Height(height);
    capsule.Center({0, height * 0.5f, 0});
    capsule.IsTrigger(true);
    return go;
  }
  /// A dynamic ball: sphere collider and body.
  engine::PhysicsBody& CreateBall(const std::string& name, glm::vec3 position, float radius = 0.5f) {
    engine::GameObject& go = CreateSphere(name, position, radius);
    return go.AddComponent<engine::PhysicsBody>();
  }
  ContactProbe& Probe(engine::GameObject& go) {
    if (auto* p = go.GetComponent<ContactProbe>()) return *p;
    return go.AddComponent<ContactProbe>();
  }

  std::vector<std::string> journal;
};

}  // namespace herd::test
