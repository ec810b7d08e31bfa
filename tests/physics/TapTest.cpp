/*
 * Checks how a queued screen tap finds its way to a scene object's tap hook. Each test places a
 * main camera and trigger capsules, projects a world point to the screen, queues a tap there and
 * steps frames. Probes on the capsules write to the fixture's shared journal, so its contents show
 * who was tapped and in what order.
 */
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/Input.h"
#include "engine/Registry.h"
#include "physics/PhysicsFixture.h"

namespace herd::test {
// The last test's scene names this component by its type string, so it has to be registered before
// that scene loads.
HERD_REGISTER_COMPONENT(ContactProbe);
}

namespace {

using engine::Camera;
using engine::GameObject;
using engine::Input;
using herd::test::ContactProbe;
using herd::test::PhysicsTest;

class TapTest : public PhysicsTest {
 protected:
  void TearDown() override {
    // The hit test is set through a static call and would otherwise carry over into the next test,
    // even when a failed assertion ends one early.
    Input::SetUiHitTest(nullptr);
    PhysicsTest::TearDown();
  }
  /// The main camera 10 m behind the origin, looking along +z.
  Camera& CreateMainCamera() {
    GameObject& go = GameObject::Create("Main Camera");
    go.Tag(Camera::MainTag);
    go.transform().Position({0, 1, -10});
    return go.AddComponent<Camera>();
  }
  glm::vec2 ScreenPointOf(const Camera& camera, glm::vec3 world) { return glm::vec2(camera.WorldToScreenPoint(world)); }
};

TEST_F(TapTest, TapReachesTheNearestTriggerCapsuleOnly) {
  Camera& camera = CreateMainCamera();
  // Both capsules have their middle at y = 1, straight ahead of the camera, so one tap lines up
  // with both: Near's front is at z = -0.5, Far's at z = 3.5.
  GameObject& near = CreateCapsule("Near", {0, 0, 0});
  GameObject& far = CreateCapsule("Far", {0, 0, 4});
  Probe(near);
  Probe(far);
  Input::QueueTap(ScreenPointOf(camera, {0, 1, 0}));
  Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"Near.tap"}));
  Step(3);  // the release and later frames tap nothing
  EXPECT_EQ(journal.size(), 1u);

  // With Near's collider off, the same screen point reaches Far. The journal is not cleared, so
  // Near's first entry stays.
  near.GetComponent<engine::Collider>()->Enabled(false);
  Input::QueueTap(ScreenPointOf(camera, {0, 1, 0}));
  Step(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"Near.tap", "Far.tap"}));
}

TEST_F(TapTest, TapOnEmptySpaceOrWithoutMainCameraReachesNothing) {
  Camera& camera = CreateMainCamera();
  GameObject& target = CreateCapsule("Target", {0, 0, 0});
  Probe(target);
  // Five units to the side is well outside the capsule's radius of 0.5.
  Input::QueueTap(ScreenPointOf(camera, {5, 1, 0}));
  Step(2);
  EXPECT_TRUE(journal.empty());
  // The camera component stays and still projects the point; only the tag that marks it as main is
  // gone.
  camera.gameObject().Tag("Untagged");
  Input::QueueTap(ScreenPointOf(camera, {0, 1, 0}));
  Step(2);
  EXPECT_TRUE(journal.empty());
}

TEST_F(TapTest, TapOverTheInterfaceDoesNotReachTheScene) {
  Camera& camera = CreateMainCamera();
  Probe(CreateCapsule("Target", {0, 0, 0}));
  Input::SetUiHitTest([](glm::vec2) { return true; });
  Input::QueueTap(ScreenPointOf(camera, {0, 1, 0}));
  Step(2);
  EXPECT_TRUE(journal.empty());
  // The same tap now lands, which shows that the hit test alone held it back.
  Input::SetUiHitTest(nullptr);
  Input::QueueTap(ScreenPointOf(camera, {0, 1, 0}));
  Step(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"Target.tap"}));
}

TEST_F(TapTest, SceneLoadedFromContentGetsTapsWithoutSetUp) {
  content.Write("scenes/tap.json", R"({"name": "Tap", "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 1, -10]},
     "components": [{"type": "Camera"}]},
    {"name": "Sheep", "layer": "Animal", "transform": {"position": [0, 0, 0]},
     "components": [{"type": "CapsuleCollider", "fields": {"isTrigger": true, "center": [0, 0.75, 0],
                                                           "radius": 0.5, "height": 1.5}},
                    {"type": "ContactProbe"}]}]})");
  app->LoadSceneFileNow("scenes/tap.json");
  ASSERT_EQ(app->FindService<engine::Physics>() != nullptr, true);
  Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  // Aims at the capsule's centre, half its height of 1.5. The loaded probe reports here because
  // the journal pointer is static.
  Input::QueueTap(ScreenPointOf(*camera, {0, 0.75f, 0}));
  Step(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"Sheep.tap"}));
}

}  // namespace
