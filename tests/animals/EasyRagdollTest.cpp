/*
 * Exercises a component that switches a character between animated and limp by setting gravity,
 * kinematic flags, colliders and the animator together. Most of the work runs on a character built
 * in code: the authoring step fills the component's references, then a state is written or a frame
 * passes and the parts are read back. Where a switch must be seen to act, the parts are first set
 * by hand to other values. The closing tests go through the component registries and scene JSON
 * instead.
 */
#include "animals/EasyRagdoll.h"

#include <gtest/gtest.h>

#include "animals/RagdollFixture.h"
#include "engine/Errors.h"
#include "engine/Log.h"
#include "engine/Registry.h"

namespace {

using engine::Collider;
using engine::GameObject;
using engine::PhysicsBody;
using herd::test::RagdollTest;

class EasyRagdollTest : public RagdollTest {
 protected:
  /// A character with its switch filled by the authoring step, then woken.
  EasyRagdoll& Rigged(Character& c) {
    c = CreateCharacter();
    // No frame passes in here, so a test can still change parts or clear a reference before the
    // first Step applies the starting state. The root is activated before the references are
    // gathered, and by then the spare bone is the one part still switched off.
    EasyRagdoll& ragdoll = c.root->AddComponent<EasyRagdoll>();
    c.root->SetActive(true);
    EasyRagdollAuthoring::GetMuscle(ragdoll);
    return ragdoll;
  }

  /// Every part of the character set as the table of `dead` has it, by hand.
  void SetAllAs(const Character& c, bool dead) {
    // Bones and root take opposite values: with dead true the bones get gravity, stop being
    // kinematic and have colliders on, while the root gets the reverse. The writes go straight to
    // the parts, so the switch's own State() does not change.
    for (GameObject* bone : {c.hips, c.leg}) {
      c.Body(bone).UseGravity(dead);
      c.Body(bone).IsKinematic(!dead);
      c.Shape(bone).Enabled(dead);
    }
    c.Body(c.root).UseGravity(!dead);
    c.Body(c.root).IsKinematic(dead);
    c.Shape(c.root).Enabled(!dead);
    c.animator->Enabled(!dead);
  }
};

TEST_F(EasyRagdollTest, GetMuscleFillsTheFiveReferencesFromTheShownParts) {
  Character c{};
  EasyRagdoll& r = Rigged(c);
  EXPECT_EQ(r.ani.Get(), c.animator);
  EXPECT_EQ(r.myBody.Get(), &c.Body(c.root));
  EXPECT_EQ(r.myCollider.Get(), &c.Shape(c.root));
  // The character has four bodies: the root's went to myBody and the spare's is skipped, which
  // leaves hips and leg, parent first. The size is asserted because the indexing below would run
  // past a shorter list.
  ASSERT_EQ(r.muscles.size(), 2u);  // the hidden bone is left out
  EXPECT_EQ(r.muscles[0].Get(), &c.Body(c.hips));
  EXPECT_EQ(r.muscles[1].Get(), &c.Body(c.leg));
  ASSERT_EQ(r.muscleColliders.size(), 2u);
  EXPECT_EQ(r.muscleColliders[0].Get(), &c.Shape(c.hips));
  EXPECT_EQ(r.muscleColliders[1].Get(), &c.Shape(c.leg));
}

struct TableCase {
  EasyRagdollType state;
  bool muscleGravity, muscleKinematic, muscleCollidersOn;
  bool myGravity, myKinematic, myColliderOn;
  bool animatorOn;
};
// In both rows the three muscle values are the inverse of the root's three, and the animator goes
// with the root's collider.
constexpr TableCase kTable[] = {
    {EasyRagdollType::Alive, false, true, false, true, false, true, true},
    {EasyRagdollType::Dead, true, false, true, false, true, false, false},
};

TEST_F(EasyRagdollTest, EachStateAppliesItsWholeTable) {
  for (const TableCase& t : kTable) {
    for (bool fromDead : {false, true}) {
      SCOPED_TRACE(testing::Message() << "state " << int(t.state) << ", from dead " << fromDead);
      Character c{};
      EasyRagdoll& r = Rigged(c);
      // From the opposite start every listed value has to flip, from the same start it has to
      // stay. State is then written with no Step before it, so the setter itself must do the
      // switching.
      SetAllAs(c, fromDead);
      r.State(t.state);
      EXPECT_EQ(r.State(), t.state);
      for (GameObject* bone : {c.hips, c.leg}) {
        EXPECT_EQ(c.Body(bone).UseGravity(), t.muscleGravity);
        EXPECT_EQ(c.Body(bone).IsKinematic(), t.muscleKinematic);
        EXPECT_EQ(c.Shape(bone).Enabled(), t.muscleCollidersOn);
      }
      EXPECT_EQ(c.Body(c.root).UseGravity(), t.myGravity);
      EXPECT_EQ(c.Body(c.root).IsKinematic(), t.myKinematic);
      EXPECT_EQ(c.Shape(c.root).Enabled(), t.myColliderOn);
      EXPECT_EQ(c.animator->Enabled(), t.animatorOn);
      // The hidden bone is not part of the switch.
      EXPECT_TRUE(c.Body(c.spare).UseGravity());
      // The Alive row is what proves this: it would have turned gravity off and kinematic on,
      // whereas Dead asks of a bone just what the spare has as built.
      EXPECT_FALSE(c.Body(c.spare).IsKinematic());
      engine::DestroyNow(*c.root);
    }
  }
}

TEST_F(EasyRagdollTest, AppliesAliveBeforeItsFirstFrame) {
  Character c{};
  Rigged(c);
  SetAllAs(c, /*dead=*/true);
  Step();
  EXPECT_FALSE(c.Body(c.hips).UseGravity());
  EXPECT_TRUE(c.Body(c.hips).IsKinematic());
  EXPECT_FALSE(c.Shape(c.leg).Enabled());
  EXPECT_TRUE(c.Shape(c.root).Enabled());
  EXPECT_TRUE(c.animator->Enabled());
}

TEST_F(EasyRagdollTest, WritingDeadTwiceGivesTheSameResult) {
  Character c{};
  EasyRagdoll& r = Rigged(c);
  Step();
  r.State(EasyRagdollType::Dead);
  // State() still answers Dead here, since the parts were changed behind its back. A setter that
  // returned early on an equal value would leave the bones kinematic and fail the checks below.
  SetAllAs(c, /*dead=*/false);  // someone changed the parts in between
  r.State(EasyRagdollType::Dead);
  EXPECT_TRUE(c.Body(c.leg).UseGravity());
  EXPECT_FALSE(c.Body(c.leg).IsKinematic());
  EXPECT_TRUE(c.Shape(c.leg).Enabled());
  EXPECT_TRUE(c.Body(c.root).IsKinematic());
  EXPECT_FALSE(c.Shape(c.root).Enabled());
  EXPECT_FALSE(c.animator->Enabled());
}

TEST_F(EasyRagdollTest, DeadBonesFallWhileTheKinematicRootStays) {
  Character c{};
  EasyRagdoll& r = Rigged(c);
  Step();
  const float rootBefore = c.root->transform().Position().y;
  const float legBefore = c.leg->transform().Position().y;
  r.State(EasyRagdollType::Dead);
  // Half a second of free fall is about 0.5 * 9.81 * 0.25 = 1.2 units, so the required drop of 0.5
  // leaves a wide margin.
  RunFor(0.5f);
  EXPECT_FLOAT_EQ(c.root->transform().Position().y, rootBefore);
  EXPECT_LT(c.leg->transform().Position().y, legBefore - 0.5f);
}

TEST_F(EasyRagdollTest, OtherStateValuesChangeNothing) {
  Character c{};
  EasyRagdoll& r = Rigged(c);
  Step();
  // The first frame applied Alive; setting the parts as dead afterwards makes a fallback to Alive
  // visible.
  SetAllAs(c, /*dead=*/true);
  r.State(static_cast<EasyRagdollType>(2));
  EXPECT_EQ(static_cast<int>(r.State()), 2);
  EXPECT_TRUE(c.Body(c.hips).UseGravity());  // still as set by hand
  EXPECT_FALSE(c.Body(c.hips).IsKinematic());
  EXPECT_FALSE(c.Shape(c.root).Enabled());
  EXPECT_FALSE(c.animator->Enabled());
}

struct MissingCase {
  const char* field;
  void (*clear)(EasyRagdoll&);
};
const MissingCase kMissing[] = {
    {"ani", [](EasyRagdoll& r) { r.ani = nullptr; }},
    {"muscles[1]", [](EasyRagdoll& r) { r.muscles[1] = nullptr; }},
    {"muscleColliders[0]", [](EasyRagdoll& r) { r.muscleColliders[0] = nullptr; }},
    {"myBody", [](EasyRagdoll& r) { r.myBody = nullptr; }},
    {"myCollider", [](EasyRagdoll& r) { r.myCollider = nullptr; }},
};

TEST_F(EasyRagdollTest, AMissingReferenceIsOneErrorAndChangesNothing) {
  for (const MissingCase& m : kMissing) {
    SCOPED_TRACE(m.field);
    Character c{};
    EasyRagdoll& r = Rigged(c);
    m.clear(r);
    engine::LogCapture log;
    Step();  // the first frame applies Alive
    ASSERT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
    EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find(std::string("EasyRagdoll on 'Root': ") + m.field + " is not set"),
              std::string::npos)
        << log.Texts(engine::LogLevel::Error)[0];
    EXPECT_THROW(r.State(EasyRagdollType::Dead), engine::NullReferenceError);
    // No half-done switch is allowed: with muscles[1] cleared, muscles[0] is still valid, yet the
    // hips must keep their gravity.
    EXPECT_TRUE(c.Body(c.hips).UseGravity());  // still as built: nothing was switched
    EXPECT_FALSE(c.Body(c.leg).IsKinematic());
    EXPECT_TRUE(c.Shape(c.leg).Enabled());
    EXPECT_TRUE(c.animator->Enabled());
    engine::DestroyNow(*c.root);
  }
}

TEST_F(EasyRagdollTest, BothModulesKnowTheSameComponent) {
  const engine::ComponentType* toolkit = engine::ComponentRegistry::Of(engine::Module::Toolkit).Find("EasyRagdoll");
  const engine::ComponentType* game = engine::ComponentRegistry::Of(engine::Module::Game).Find("EasyRagdoll");
  ASSERT_NE(toolkit, nullptr);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(toolkit->type, std::type_index(typeid(EasyRagdoll)));
  EXPECT_EQ(game->type, toolkit->type);
}

TEST_F(EasyRagdollTest, TemplateReferencesResolveByPath) {
  // Paths start at the top object, so the child is "Doll/Arm". A path names an object and the
  // field's type picks the component on it: the same "Doll/Arm" gives a body in muscles and a
  // collider in muscleColliders.
  content.Write("scenes/doll.json", R"({"name": "Doll", "objects": [
    {"name": "Doll", "components": [
       {"type": "PhysicsBody"}, {"type": "CapsuleCollider"}, {"type": "Animator"},
       {"type": "EasyRagdoll", "fields": {"ani": "Doll", "muscles": ["Doll/Arm"], "muscleColliders": ["Doll/Arm"],
                                          "myBody": "Doll", "myCollider": "Doll"}}],
     "children": [{"name": "Arm", "components": [{"type": "PhysicsBody"}, {"type": "BoxCollider"}]}]}]})");
  app->LoadSceneFileNow("scenes/doll.json");
  GameObject* doll = GameObject::Find("Doll");
  ASSERT_NE(doll, nullptr);
  EasyRagdoll* r = doll->GetComponent<EasyRagdoll>();
  ASSERT_NE(r, nullptr);
  GameObject* arm = GameObject::Find("Arm");
  ASSERT_EQ(r->muscles.size(), 1u);
  EXPECT_EQ(r->muscles[0].Get(), arm->GetComponent<PhysicsBody>());
  EXPECT_EQ(r->muscleColliders[0].Get(), arm->GetComponent<Collider>());
  EXPECT_EQ(r->myBody.Get(), doll->GetComponent<PhysicsBody>());
  EXPECT_EQ(r->myCollider.Get(), doll->GetComponent<Collider>());
  EXPECT_EQ(r->ani.Get(), doll->GetComponent<engine::Animator>());
  EXPECT_EQ(r->State(), EasyRagdollType::Alive);
}

TEST_F(EasyRagdollTest, AnimatorReferenceToAnObjectWithoutOneIsAContentError) {
  content.Write("scenes/doll.json", R"({"name": "Doll", "objects": [
    {"name": "Doll", "components": [{"type": "EasyRagdoll", "fields": {"ani": "Doll/Arm"}}],
     "children": [{"name": "Arm"}]}]})");
  try {
    app->LoadSceneFileNow("scenes/doll.json");
    // FAIL records the failure and returns from the test, so a load that goes through without
    // throwing is caught.
    FAIL() << "expected a content error";
  } catch (const engine::ContentError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("doll.json"), std::string::npos) << what;
    EXPECT_NE(what.find("ani"), std::string::npos) << what;
    EXPECT_NE(what.find("has no Animator"), std::string::npos) << what;
  }
}

}  // namespace
