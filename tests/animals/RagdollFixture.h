#pragma once
#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "support/AppFixture.h"

namespace herd::test {

/// A character: a root with body, capsule and animator; bones "Hips" and "Hips/Leg" with body and
/// box; a hidden bone "Spare" (inactive) with body and box.
class RagdollTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }

  struct Character {
    engine::GameObject* root;
    engine::GameObject* hips;
    engine::GameObject* leg;
    engine::GameObject* spare;
    engine::Animator* animator;
    engine::PhysicsBody& Body(engine::GameObject* go) const { return *go->GetComponent<engine::PhysicsBody>(); }
    engine::Collider& Shape(engine::GameObject* go) const { return *go->GetComponent<engine::Collider>(); }
  };

  /// Built inactive so a switch added afterwards meets it complete when it is activated.
  Character CreateCharacter(bool withAnimator = true) {
    Character c{};
    c.root = &engine::GameObject::Create("Root");
    c.root->SetActive(false);
    c.root->transform().Position({0, 10, 0});
    c.root->AddComponent<engine::PhysicsBody>();
    c.root->AddComponent<engine::CapsuleCollider>();
    if (withAnimator) c.animator = &c.root->AddComponent<engine::Animator>();
    c.hips = &Bone("Hips", c.root, {0, 1, 0});
    c.leg = &Bone("Leg", c.hips, {0, -0.8f, 0});
    c.spare = &Bone("Spare", c.root, {0.5f, 1, 0});
    c.spare->SetActive(false);
    return c;
  }

  engine::GameObject& Bone(const char* name, engine::GameObject* parent, glm::vec3 local) {
    engine::GameObject& bone = engine::GameObject::Create(name, &parent->transform());
    bone.transform().LocalPosition(local);
    bone.AddComponent<engine::PhysicsBody>();
    bone.AddComponent<engine::BoxCollider>().Size({0.3f, 0.6f, 0.3f});
    return bone;
  }
};

}  // namespace herd::test
