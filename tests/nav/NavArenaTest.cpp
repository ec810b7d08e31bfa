#include <gtest/gtest.h>

#include <vector>

#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/nav/NavSurface.h"
#include "nav/NavScene.h"
#include "support/AppFixture.h"

namespace {

using engine::NavAgent;
using engine::NavSurface;
using engine::Random;
using herd::test::NavScene;

constexpr float kFloorTop = 0.5f;
constexpr float kWidth = 10, kDepth = 6;
constexpr int kAgents = 40;

/// A herd walking a fenced 10 x 6 arena from random walkable point to random walkable point, as
/// the animals do; each agent gets a new destination once it has arrived.
class NavArenaTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }

  glm::vec3 RandomWalkablePoint() {
    for (;;) {
      const glm::vec3 p{Random::Range(-kWidth / 2, kWidth / 2), kFloorTop, Random::Range(-kDepth / 2, kDepth / 2)};
      if (auto on = NavSurface::Current().SamplePosition(p, 0.5f, 1)) return *on;
    }
  }

  struct Watch {
    NavAgent* agent;
    glm::vec3 anchor;      // where it was when it last made headway or got a destination
    double anchorTime = 0;
    int arrivals = 0;
  };
};

TEST_F(NavArenaTest, FortyAgentsWalkForMinutesWithoutLeavingTheFloorOrGettingStuck) {
  Random::Seed(20240611);
  NavScene::Arena({0, 0, 0}, kWidth, kDepth);
  std::vector<Watch> herd;
  for (int i = 0; i < kAgents; ++i) {
    NavAgent& agent = NavScene::Agent(RandomWalkablePoint(), "Animal" + std::to_string(i));
    agent.Speed(2.7f);
    agent.AngularSpeed(360);
    agent.Radius(0.25f);
    agent.Destination(RandomWalkablePoint());
    herd.push_back({&agent, agent.transform().Position(), engine::Time::Now()});
  }

  constexpr float kMinutes = 3;
  const int frames = static_cast<int>(kMinutes * 60 * 60);
  for (int frame = 0; frame < frames; ++frame) {
    Step();
    const double now = engine::Time::Now();
    for (Watch& w : herd) {
      NavAgent& agent = *w.agent;
      const glm::vec3 p = agent.transform().Position();
      // The walls stand just outside the floor; the surface keeps a radius from them.
      ASSERT_LE(std::abs(p.x), kWidth / 2 - 0.2f) << agent.Name() << " frame " << frame;
      ASSERT_LE(std::abs(p.z), kDepth / 2 - 0.2f) << agent.Name() << " frame " << frame;
      ASSERT_NEAR(p.y, kFloorTop, 0.1f) << agent.Name() << " frame " << frame;
      if (frame % 30 == 0) {
        ASSERT_TRUE(NavSurface::Current().SamplePosition(p, 0.05f, NavSurface::AllAreas))
            << agent.Name() << " off the surface at frame " << frame;
      }

      if (!agent.HasPath()) {
        ++w.arrivals;
        agent.Destination(RandomWalkablePoint());
        w.anchor = p;
        w.anchorTime = now;
      } else if (glm::distance(p, w.anchor) > 0.1f) {
        w.anchor = p;
        w.anchorTime = now;
      }
      ASSERT_LE(now - w.anchorTime, 1.0) << agent.Name() << " stuck at (" << p.x << ", " << p.z << ") "
                                         << agent.RemainingDistance() << " from its destination";
    }
  }
  // A trip across the arena takes a few seconds: every agent keeps arriving.
  for (const Watch& w : herd) EXPECT_GE(w.arrivals, 40) << w.agent->Name();
}

}  // namespace
