/*
 * Tests how a camera is found, how it converts between screen and world, and how a virtual camera
 * rig drives it. The fixture starts the app and creates one tagged camera; the rig test never
 * names that camera to the rig, so the link runs through the engine during Step.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/camera/Camera.h"
#include "engine/Transform.h"
#include "engine/camera/VirtualCamera.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;

bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

class CameraTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    GameObject& cam = GameObject::Create("Main Camera");
    cam.Tag(engine::Camera::MainTag);
    camera = &cam.AddComponent<engine::Camera>();
  }
  engine::Camera* camera = nullptr;
};

TEST_F(CameraTest, MainIsTheTaggedCameraAndFollowsReplacement) {
  EXPECT_EQ(engine::Camera::Main(), camera);
  // DestroyNow takes effect without a frame passing, so the lookup must be empty on the next line.
  // The fixture's camera pointer is not to be used after this.
  engine::DestroyNow(camera->gameObject());
  EXPECT_EQ(engine::Camera::Main(), nullptr);
  GameObject& other = GameObject::Create("Other");
  other.Tag(engine::Camera::MainTag);
  auto& second = other.AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(), &second);
}

TEST_F(CameraTest, ScreenCentreRayGoesAlongForwardAndProjectsBack) {
  camera->transform().Position({0, 10, -10});
  camera->transform().LookAt({0, 0, 0});
  const glm::ivec2 size = app->ScreenSize();
  engine::Ray ray = camera->ScreenPointToRay(glm::vec2(size) * 0.5f);
  // From (0, 10, -10) to the origin is (0, -10, 10), about (0, -0.707, 0.707) once normalized.
  EXPECT_TRUE(Near(ray.direction, glm::normalize(glm::vec3(0, -10, 10))));
  // A point right of the look point appears right of the centre, and a higher one above it.
  glm::vec3 right = camera->WorldToScreenPoint({2, 0, 0});
  glm::vec3 centre = camera->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, size.x * 0.5f, 0.5f);
  EXPECT_NEAR(centre.y, size.y * 0.5f, 0.5f);
  EXPECT_GT(right.x, centre.x);
  // Screen y grows upwards: the higher world point must get the larger y.
  EXPECT_GT(camera->WorldToScreenPoint({0, 1, 0}).y, centre.y);
  // Round trip: the ray through a projected point passes through the point.
  engine::Ray back = camera->ScreenPointToRay(glm::vec2(right));
  // If the point lies ahead on the ray, the unit vector from the origin to it equals the ray's
  // direction.
  const glm::vec3 toPoint = glm::vec3(2, 0, 0) - back.origin;
  EXPECT_TRUE(Near(glm::normalize(toPoint), back.direction));
}

TEST_F(CameraTest, RigSnapsFirstThenDampsTowardsTheTarget) {
  GameObject& target = GameObject::Create("target");
  auto& rig = GameObject::Create("rig").AddComponent<engine::VirtualCamera>();
  rig.follow = &target.transform();
  rig.lookAt = &target.transform();
  rig.followOffset = {0, 10, -10};
  rig.positionDamping = 0.5f;
  // With no earlier pose to damp from, the first step lands exactly on target plus offset, despite
  // the damping of 0.5.
  Step();
  EXPECT_TRUE(Near(camera->transform().Position(), {0, 10, -10}));
  EXPECT_TRUE(Near(camera->transform().ForwardDir(), glm::normalize(glm::vec3(0, -10, 10))));
  target.transform().Position({4, 0, 0});
  Step();
  // The goal's x is now 4, so one damped step must end strictly between 0 and 4; RunFor then lets
  // it settle to within 0.01.
  const float x = camera->transform().Position().x;
  EXPECT_GT(x, 0.0f);
  EXPECT_LT(x, 4.0f);
  RunFor(3);
  EXPECT_TRUE(Near(camera->transform().Position(), {4, 10, -10}, 1e-2f));
}

}  // namespace
