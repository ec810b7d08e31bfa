/*
 * Checks a ragdoll toggle that gathers a character's bodies and colliders when its object wakes
 * and then flips them together with the animator. Turning it on frees the bones and the root's
 * body alike, while the root's own collider runs opposite to those of the bones. The later tests
 * take a part away before or after that gathering, or leave out the animator.
 */
#include "animals/RogdollToggle.h"

#include <gtest/gtest.h>

#include "animals/RagdollFixture.h"
#include "engine/Errors.h"
#include "engine/Log.h"

namespace {

using engine::GameObject;
using herd::test::RagdollTest;
using Pelmor::RogdollToggle;

class RogdollToggleTest : public RagdollTest {
 protected:
  RogdollToggle& Switched(Character& c, bool withAnimator = true) {
    c = CreateCharacter(withAnimator);
    // Added while the root is inactive: the activation below is what makes the toggle collect its
    // parts and switch them off, so the tests need no Step first.
    RogdollToggle& toggle = c.root->AddComponent<RogdollToggle>();
    c.root->SetActive(true);
    return toggle;
  }
};

TEST_F(RogdollToggleTest, IsOffFromCreation) {
  Character c{};
  RogdollToggle& toggle = Switched(c);
  EXPECT_FALSE(toggle.Toggle());
  for (GameObject* part : {c.root, c.hips, c.leg}) {
    SCOPED_TRACE(part->Name());
    EXPECT_TRUE(c.Body(part).IsKinematic());
    EXPECT_FALSE(c.Body(part).UseGravity());
  }
  EXPECT_FALSE(c.Shape(c.hips).Enabled());
  EXPECT_FALSE(c.Shape(c.leg).Enabled());
  EXPECT_TRUE(c.Shape(c.root).Enabled());  // the own collider comes last: on while animated
  EXPECT_TRUE(c.animator->Enabled());
  // Hidden at creation: never collected.
  EXPECT_FALSE(c.Body(c.spare).IsKinematic());
}

TEST_F(RogdollToggleTest, OnTheRootBodyFallsWithGravityWhileItsColliderIsOff) {
  Character c{};
  RogdollToggle& toggle = Switched(c);
  toggle.Toggle(true);
  EXPECT_TRUE(toggle.Toggle());
  for (GameObject* part : {c.root, c.hips, c.leg}) {
    SCOPED_TRACE(part->Name());
    EXPECT_FALSE(c.Body(part).IsKinematic());
    EXPECT_TRUE(c.Body(part).UseGravity());
  }
  EXPECT_TRUE(c.Shape(c.hips).Enabled());
  EXPECT_TRUE(c.Shape(c.leg).Enabled());
  EXPECT_FALSE(c.Shape(c.root).Enabled());
  EXPECT_FALSE(c.animator->Enabled());
  // The root starts at 10, so one second of fall should end near 10 - 4.905 = 5.095.
  RunFor(1.0f);
  // Nothing below: half g t squared, within the integrator's error.
  EXPECT_NEAR(c.root->transform().Position().y, 10 - 0.5f * 9.81f, 0.1f);

  toggle.Toggle(false);
  EXPECT_TRUE(c.Shape(c.root).Enabled());
  EXPECT_TRUE(c.Body(c.root).IsKinematic());
  const float y = c.root->transform().Position().y;
  // Switched off in mid-fall, the root must stop where it is: none of its falling speed may carry
  // over into the kinematic state.
  RunFor(0.5f);
  EXPECT_FLOAT_EQ(c.root->transform().Position().y, y);
}

TEST_F(RogdollToggleTest, BoneWithoutColliderIsSwitchedAndItsMissingColliderSkipped) {
  Character c = CreateCharacter();
  // This collider goes before the toggle exists, so it is already missing at gathering; the next
  // test removes a whole bone afterwards.
  engine::DestroyNow(c.Shape(c.leg));
  RogdollToggle& toggle = c.root->AddComponent<RogdollToggle>();
  c.root->SetActive(true);
  toggle.Toggle(true);
  EXPECT_FALSE(c.Body(c.leg).IsKinematic());
  EXPECT_TRUE(c.Body(c.leg).UseGravity());
  EXPECT_TRUE(c.Shape(c.hips).Enabled());
}

TEST_F(RogdollToggleTest, PartsDestroyedSinceCreationAreSkipped) {
  Character c{};
  RogdollToggle& toggle = Switched(c);
  engine::DestroyNow(*c.leg);
  toggle.Toggle(true);
  EXPECT_FALSE(c.Body(c.hips).IsKinematic());
  EXPECT_FALSE(c.Shape(c.root).Enabled());
}

TEST_F(RogdollToggleTest, WithoutAnAnimatorItReportsAndChangesNothing) {
  // Capture starts first because the error is logged during the activation inside Switched.
  engine::LogCapture log;
  Character c{};
  RogdollToggle& toggle = Switched(c, /*withAnimator=*/false);
  ASSERT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
  EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find("RogdollToggle on 'Root' needs an animator on its own object"),
            std::string::npos);
  EXPECT_THROW(toggle.Toggle(true), engine::NullReferenceError);
  // The write that threw must leave the stored value at false.
  EXPECT_FALSE(toggle.Toggle());
  EXPECT_FALSE(c.Body(c.hips).IsKinematic());  // as built: dynamic, gravity on
  EXPECT_TRUE(c.Body(c.hips).UseGravity());
  EXPECT_TRUE(c.Shape(c.hips).Enabled());
}

}  // namespace
