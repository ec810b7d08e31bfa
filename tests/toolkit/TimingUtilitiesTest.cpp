/*
 * Checks the shared wait objects, the main camera lookup and the delayed calls of the toolkit
 * against a running application. SetUp starts that application for each test, and the tests move
 * time by stepping frames, so a delay is judged by the number of frames and not by a real clock.
 * Callbacks report through a counter or through the journal, whose order shows which of them ran
 * first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "support/AppFixture.h"
#include "toolkit/Common.h"
#include "toolkit/CommonPelmor.h"

namespace {

using engine::GameObject;
using Journal = std::vector<std::string>;

class TimingUtilitiesTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
  engine::Camera& MakeCamera(const std::string& name, bool main = true) {
    GameObject& go = GameObject::Create(name);
    if (main) go.Tag(engine::Camera::MainTag);
    return go.AddComponent<engine::Camera>();
  }

  Journal journal;
};

TEST_F(TimingUtilitiesTest, GetWaitHandsOutOneObjectPerDistinctDuration) {
  const engine::WaitForSeconds& half = CommonPelmor::GetWait(0.5f);
  EXPECT_EQ(&CommonPelmor::GetWait(0.5f), &half);
  EXPECT_NE(&CommonPelmor::GetWait(1.0f), &half);
  EXPECT_NE(&CommonPelmor::GetWait(0.6f), &half);
  EXPECT_EQ(half.Seconds(), 0.5f);
  // Two floats one bit apart are two keys.
  float next = 0.5f;
  // The float's bits are copied out, raised by one and copied back, which gives the next float
  // above 0.5, about 0.00000006 away. A cache that compared durations with a tolerance would
  // return `half` for it.
  uint32_t bits;
  std::memcpy(&bits, &next, sizeof bits);
  ++bits;
  std::memcpy(&next, &bits, sizeof bits);
  EXPECT_NE(&CommonPelmor::GetWait(next), &half);
  EXPECT_EQ(CommonPelmor::GetWait(next).Seconds(), next);
}

TEST_F(TimingUtilitiesTest, GetWaitKeepsABoundedNumberOfDurations) {
  const engine::WaitForSeconds& half = CommonPelmor::GetWait(0.5f);
  for (int i = 0; i < static_cast<int>(CommonPelmor::kMaxCachedWaits) + 1000; ++i) {
    // Quarter steps from 1000 are exact in a float at this size, so each pass asks for a duration
    // not seen before, and the loop asks for 1000 more than the cache may keep.
    const float seconds = 1000.0f + static_cast<float>(i) * 0.25f;
    ASSERT_EQ(CommonPelmor::GetWait(seconds).Seconds(), seconds);
  }
  EXPECT_LE(CommonPelmor::CachedWaitCount(), CommonPelmor::kMaxCachedWaits);
  // Durations kept before the limit are still the shared objects.
  EXPECT_EQ(&CommonPelmor::GetWait(0.5f), &half);
  EXPECT_EQ(half.Seconds(), 0.5f);
}

TEST_F(TimingUtilitiesTest, CameraIsTheMainCameraAndIsLookedUpAgainAfterItsDestruction) {
  MakeCamera("side", false);
  // An untagged camera does not count. The null answer must not be kept either, or the tagged
  // camera made next would be missed.
  EXPECT_EQ(CommonPelmor::Camera(), nullptr);
  engine::Camera& first = MakeCamera("first");
  EXPECT_EQ(CommonPelmor::Camera(), &first);
  engine::Camera& second = MakeCamera("second");
  EXPECT_EQ(CommonPelmor::Camera(), &first);  // cached while it lives
  engine::DestroyNow(first.gameObject());
  EXPECT_EQ(CommonPelmor::Camera(), &second);
}

TEST_F(TimingUtilitiesTest, InvokeCallsOnceAboutItsDurationLater) {
  int calls = 0;
  CommonPelmor::Invoke(0.15f, [&] { ++calls; });
  Step(8);  // 0.133 s
  EXPECT_EQ(calls, 0);
  Step(2);  // 0.167 s
  EXPECT_EQ(calls, 1);
  Step(30);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimingUtilitiesTest, InvokeIsCancelledByItsTweenAndByKillingAllTweens) {
  struct Case {
    const char* name;
    void (*cancel)(engine::Tween&);
  };
  const Case kCases[] = {
      {"its tween", [](engine::Tween& t) { t.Kill(); }},
      {"all tweens", [](engine::Tween&) { engine::Tweens::KillAll(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    engine::Tween timer = CommonPelmor::Invoke(0.15f, [&] { ++calls; });
    // Four frames are about 0.067 s, so the timer is still pending when it is cancelled; the 20
    // frames after that go well past 0.15 s.
    Step(4);
    c.cancel(timer);
    Step(20);
    EXPECT_EQ(calls, 0);
  }
}

TEST_F(TimingUtilitiesTest, CommonInvokeFormsRunOnTheSameClock) {
  // 1/8 s frames: a 0.25 s timer has exactly two steps.
  Helper::Common::Invoke(0.25f, [this] { journal.push_back("update"); }, [this] { journal.push_back("done"); });
  engine::Tween plain = Helper::Common::Invoke(0.25f, [this] { journal.push_back("plain"); });
  engine::Tween cancelled = Helper::Common::Invoke(0.25f, [this] { journal.push_back("cancelled"); });
  cancelled.Kill();
  app->RunFrames(1, 0.125f);
  EXPECT_EQ(journal, (Journal{"update"}));
  // Only the first of these three frames has work left: the second update, then "done" in the same
  // frame. The other two show that nothing repeats.
  app->RunFrames(3, 0.125f);
  EXPECT_EQ(journal, (Journal{"update", "update", "done", "plain"}));
  EXPECT_FALSE(plain.IsActive());
}

}  // namespace
