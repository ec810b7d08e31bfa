/*
 * Loads colliders and bodies from scene JSON and checks both outcomes: good fields reach the
 * components and simulate, bad ones end in one error that names the place. Scenes are written into
 * the test's content folder and loaded through the application, so parsing, building the objects
 * and entering them in the world are all exercised together.
 */
#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "physics/PhysicsFixture.h"

namespace {

using engine::BodyConstraints;
using engine::GameObject;
using herd::test::PhysicsTest;

TEST_F(PhysicsTest, CollidersAndBodiesLoadFromContentAndSimulate) {
  // The floor's scale makes its unit box a 20 x 1 x 20 slab with the top at y = 0. Constraints
  // appear in both accepted forms, a list of names on the ball and a plain number on the log.
  content.Write("scenes/arena.json", R"({"name": "Arena", "objects": [
    {"name": "Floor", "transform": {"position": [0, -0.5, 0], "scale": [20, 1, 20]},
     "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1], "center": [0, 0, 0]}}]},
    {"name": "Ball", "transform": {"position": [0, 3, 0]},
     "components": [{"type": "SphereCollider", "fields": {"radius": 0.25}},
                    {"type": "PhysicsBody", "fields": {"mass": 2, "drag": 0.5, "useGravity": true,
                                                       "constraints": ["FreezePositionX", "FreezeRotation"]}}]},
    {"name": "Log", "transform": {"position": [5, 1, 0]},
     "components": [{"type": "CapsuleCollider", "fields": {"direction": "Z", "height": 4, "isTrigger": true}},
                    {"type": "PhysicsBody", "fields": {"isKinematic": true, "constraints": 8}}]}]})");
  app->LoadSceneFileNow("scenes/arena.json");
  GameObject* ball = GameObject::Find("Ball");
  ASSERT_NE(ball, nullptr);
  auto* body = ball->GetComponent<engine::PhysicsBody>();
  EXPECT_FLOAT_EQ(body->Mass(), 2);
  EXPECT_FLOAT_EQ(body->Drag(), 0.5f);
  EXPECT_EQ(body->Constraints(), BodyConstraints::FreezePositionX | BodyConstraints::FreezeRotation);
  auto* log = GameObject::Find("Log")->GetComponent<engine::CapsuleCollider>();
  EXPECT_EQ(log->Direction(), engine::CapsuleAxis::Z);
  EXPECT_TRUE(log->IsTrigger());
  EXPECT_EQ(GameObject::Find("Log")->GetComponent<engine::PhysicsBody>()->Constraints(),
            BodyConstraints::FreezePositionZ);
  // The log lies along z: 4 long, so it reaches z = 2 but not x = 5.6.
  EXPECT_EQ(World().Raycast({{5, 10, 1.9f}, {0, -1, 0}})->collider->Name(), "Log");
  // This ray passes 0.6 from the log's axis, outside its radius of 0.5, and goes on to the floor,
  // which reaches x = 10.
  EXPECT_EQ(World().Raycast({{5.6f, 10, 0}, {0, -1, 0}})->collider->Name(), "Floor");
  RunFor(3.0f);
  // The ball's radius of 0.25 above the floor's top at 0, so the loaded radius and the floor's
  // scale both have to be right.
  EXPECT_NEAR(ball->transform().Position().y, 0.25f, 0.03f);
}

// A component that must be refused, with the two pieces of text its error has to contain.
struct BadField {
  const char* component;  // one component's JSON
  const char* where;      // the JSON path the error names
  const char* what;       // part of the message
};
// Covers unknown names, numbers out of range, a misspelt field and a wrong type. A bad entry in a
// list is named by its index, as in constraints[0]. The number 1 is refused because it lies
// outside FreezeAll, whereas the 8 loaded above is within it.
const BadField kBadFields[] = {
    {R"({"type": "CapsuleCollider", "fields": {"direction": "W"}})", "fields.direction", "expected one of X, Y, Z"},
    {R"({"type": "CapsuleCollider", "fields": {"direction": 3}})", "fields.direction", "0, 1 or 2"},
    {R"({"type": "PhysicsBody", "fields": {"mass": 0}})", "fields.mass", "a mass above 0"},
    {R"({"type": "PhysicsBody", "fields": {"drag": -1}})", "fields.drag", "a drag of 0 or more"},
    {R"({"type": "PhysicsBody", "fields": {"constraints": ["FreezePositionQ"]}})", "fields.constraints[0]",
     "expected one of None, FreezePositionX"},
    {R"({"type": "PhysicsBody", "fields": {"constraints": 1}})", "fields.constraints", "within FreezeAll"},
    {R"({"type": "BoxCollider", "fields": {"sise": [1, 1, 1]}})", "fields.sise", "unknown field 'sise'"},
    {R"({"type": "SphereCollider", "fields": {"radius": "big"}})", "fields.radius", "a number"},
};

TEST_F(PhysicsTest, BadPhysicsFieldsAreOneClearErrorAndLeaveTheSceneAlone) {
  // Stands for the scene already running; a load that cleared it before finding the error would
  // lose this object.
  GameObject::Create("Survivor");
  for (const BadField& c : kBadFields) {
    SCOPED_TRACE(c.component);
    content.Write("scenes/bad.json", std::string(R"({"name": "Bad", "objects": [{"name": "Thing", "components": [)") +
                                         c.component + "]}]}");
    try {
      app->LoadSceneFileNow("scenes/bad.json");
      // Not fatal, so the remaining cases still run when one of them loads without complaint.
      ADD_FAILURE() << "expected a content error";
    } catch (const engine::ContentError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("bad.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.where), std::string::npos) << what;
      EXPECT_NE(what.find(c.what), std::string::npos) << what;
    }
    EXPECT_NE(GameObject::Find("Survivor"), nullptr);
    EXPECT_EQ(GameObject::Find("Thing"), nullptr);
  }
  // Several bad components are colliders, so one left over from a half-built object would show up
  // here.
  EXPECT_EQ(World().ColliderCount(), 0u);
}

}  // namespace
