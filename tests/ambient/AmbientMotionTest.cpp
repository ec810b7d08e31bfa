/*
 * Runs the ambient motion components in a started app and checks where they stand after a known
 * number of frames. Each test builds its own objects, sets the component's public fields, advances
 * time with Step (frames) or RunFor (seconds) and then reads the transform or the component's
 * state. The expected numbers follow from frame counts, so changing a speed, a duration or a step
 * count means working them out again. The scene reload test replaces the fixture's app with one
 * started on its own build list.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "ambient/FloatingStuff.h"
#include "ambient/RotateSelf.h"
#include "ambient/UiLookAtCamera.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;

class AmbientMotionTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

TEST_F(AmbientMotionTest, FloatingStuffTurnsAfterCrossingEachEnd) {
  auto& f = GameObject::Create("buoy").AddComponent<Pelmor::FloatingStuff>();
  f.upDownDistance = 1;
  f.upDownSpeed = 2;
  // Rising: 1.1 - y_n = 1.1 (1 - 1/30)^n, which first reaches y >= 1 at n = 71.
  Step(70);
  // After 70 frames the formula gives y of about 0.9975, after 71 about 1.0009, so the two checks
  // pin the turn to a single frame.
  EXPECT_TRUE(f.Rising());
  EXPECT_LT(f.transform().LocalPosition().y, 1.0f);
  Step(1);
  EXPECT_FALSE(f.Rising());
  float lowest = 1;
  int frames = 0;
  // The frame limit keeps a component that never turns from hanging the run; the check after the
  // loop then fails instead.
  while (!f.Rising() && frames++ < 1000) {
    Step(1);
    lowest = std::min(lowest, f.transform().LocalPosition().y);
  }
  EXPECT_TRUE(f.Rising());
  // The turn comes only after the end is crossed, so the lowest point lies at or slightly below 0.
  EXPECT_LE(lowest, 0.0f);
  EXPECT_GT(lowest, -0.1f);
}

TEST_F(AmbientMotionTest, FloatingStuffSpinsAboutItsOwnUpAxis) {
  GameObject& go = GameObject::Create("spinner");
  go.transform().EulerAngles({90, 0, 0});  // pitched over: its own up is world +Z
  const glm::vec3 up = go.transform().UpDir();
  auto& f = go.AddComponent<Pelmor::FloatingStuff>();
  f.rotationSpeed = 90;
  RunFor(1);
  // A spin about any axis other than its own up would have moved this direction.
  EXPECT_TRUE(glm::all(glm::epsilonEqual(go.transform().UpDir(), up, 1e-3f)));
  // A quarter turn about its own up axis takes its forward to where its right was.
  GameObject& ref = GameObject::Create("ref");
  ref.transform().EulerAngles({90, 0, 0});
  // The reference has the same pitch but no spin, so its right is where the spinner's right was at
  // the start.
  EXPECT_TRUE(glm::all(glm::epsilonEqual(go.transform().ForwardDir(), ref.transform().RightDir(), 2e-2f)));
}

TEST_F(AmbientMotionTest, RotateSelfBuildsUpAndRunsDown) {
  auto& r = GameObject::Create("wheel").AddComponent<Pelmor::RotateSelf>();
  r.running = true;
  Step(200);
  // 200 frames to reach 20 is a gain of 0.1 per frame; the five further frames show that the speed
  // stops there.
  EXPECT_NEAR(r.Speed(), 20.0f, 1e-3f);
  Step(5);
  EXPECT_FLOAT_EQ(r.Speed(), 20.0f);
  r.running = false;
  Step(100);
  EXPECT_NEAR(r.Speed(), 10.0f, 1e-3f);
  Step(150);
  // At 0.1 per frame, 150 frames would take 10 down to -5, so an exact 0 shows the speed is held
  // at the bottom.
  EXPECT_EQ(r.Speed(), 0.0f);
}

TEST_F(AmbientMotionTest, RotateSelfTimeUpdateSetsRunningAndRamp) {
  auto& r = GameObject::Create("wheel").AddComponent<Pelmor::RotateSelf>();
  r.TimeUpdate(4);
  EXPECT_TRUE(r.running);
  // A gain of 20 / 240 per frame reaches 20 after 240 frames, which is 4 s at 60 frames a second.
  EXPECT_FLOAT_EQ(r.AddSpeed(), 20.0f / 240.0f);
  r.TimeUpdate(3);
  EXPECT_FALSE(r.running);
}

TEST_F(AmbientMotionTest, RotateSelfPivotsOnTheWorldOriginUnlessAroundSelf) {
  auto& r = GameObject::Create("moon").AddComponent<Pelmor::RotateSelf>();
  r.transform().Position({0, 0, 5});
  r.running = true;
  Step(100);
  const glm::vec3 p = r.transform().Position();
  // An unchanged distance with a changed x means it circles the origin; turning on the spot would
  // leave x at 0.
  EXPECT_NEAR(glm::length(p), 5.0f, 1e-3f);
  EXPECT_GT(p.x, 0.0f);  // clockwise seen from above: +Z towards +X
}

TEST_F(AmbientMotionTest, UiLookAtCameraHoldsATiltWhateverTheParentDoes) {
  GameObject& parent = GameObject::Create("parent");
  GameObject& label = GameObject::Create("label", &parent.transform());
  auto& look = label.AddComponent<Pelmor::UiLookAtCamera>();
  look.x = 30;
  parent.transform().EulerAngles({0, 20, 0});
  Step(1);  // stores the parent's local rotation
  parent.transform().EulerAngles({0, 70, 10});
  Step(1);
  const glm::quat expected = engine::EulerToQuat({30, 0, 0});
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::abs(glm::dot(label.transform().Rotation(), expected)), 1.0f, 1e-4f);
  look.x = 0;
  Step(1);
  // Without a tilt the parent's first-frame local rotation is held in world space.
  EXPECT_NEAR(std::abs(glm::dot(label.transform().Rotation(), engine::EulerToQuat({0, 20, 0}))), 1.0f, 1e-4f);
}

}  // namespace

#include "ambient/CloudMove.h"

namespace {

TEST_F(AmbientMotionTest, CloudMoveGlidesLinearlyBetweenStartAndDistance) {
  GameObject& cloud = GameObject::Create("cloud");
  cloud.transform().LocalPosition({0, 2, 0});
  auto& move = cloud.AddComponent<CloudMove>();
  // The distance is the height to reach, not an offset: from 2 the cloud goes to 5, passing 3.5
  // halfway.
  move.distance = 5;
  move.upTime = 1;
  move.downTime = 3;
  auto y = [&] { return cloud.transform().LocalPosition().y; };
  Step(1);  // first frame: the outward leg starts
  RunFor(0.5f);
  // The outward leg covers 3 units in 1 s, or 0.05 per 1/60 s frame, so the tolerance allows about
  // one frame of slip.
  EXPECT_NEAR(y(), 3.5f, 0.06f);  // halfway up, linear
  RunFor(0.5f);
  EXPECT_NEAR(y(), 5.0f, 0.06f);
  RunFor(1.5f);
  EXPECT_NEAR(y(), 3.5f, 0.06f);  // halfway down over 3 s
  RunFor(1.5f);
  EXPECT_NEAR(y(), 2.0f, 0.06f);
  RunFor(1.0f);
  EXPECT_NEAR(y(), 5.0f, 0.06f);  // and again
  // Counted while a leg is still running, so that the drop after the destruction can be seen.
  const int running = engine::Tweens::ActiveCount();
  engine::LogCapture log;
  engine::DestroyNow(cloud);
  Step(2);  // the running leg dies with its object, quietly
  EXPECT_LT(engine::Tweens::ActiveCount(), running);
  EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
}

}  // namespace

#include "ambient/BuildManager.h"
#include "engine/Input.h"

namespace {

TEST_F(AmbientMotionTest, F1ReloadsTheFirstSceneOfTheBuild) {
  // The fixture's app is dropped so that the next one starts with the build list and scenes
  // written here.
  app.reset();
  content.Write("build.json", R"({"scenes": ["a.json", "b.json"]})");
  content.Write("a.json", R"({"name": "First", "objects": [{"name": "marker"}]})");
  content.Write("b.json", R"({"name": "Second", "objects": [{"name": "keys", "components": [{"type": "BuildManager"}]}]})");
  StartApp();
  // Index 1 is b.json, the scene that holds the BuildManager; the key has to bring back index 0.
  app->LoadSceneNow(1);
  Step(2);
  EXPECT_EQ(app->ActiveScene().Name(), "Second");
  engine::Input::QueueKey(engine::Key::F1, true);
  Step(1);
  EXPECT_EQ(app->ActiveScene().Name(), "First");
  EXPECT_NE(engine::GameObject::Find("marker"), nullptr);
}

}  // namespace
