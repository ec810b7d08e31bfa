/*
 * Checks the easing curves and the tweens that drive transforms and plain values over time. The
 * curve tests call the easing function directly; the tween tests start an application, create
 * tweens and step a fixed number of frames, so that expected values can be worked out by hand.
 * Callbacks write into a journal held by the fixture, and comparing it with a list checks both
 * which of them ran and in what order. Handles are also asked about tweens that have ended, been
 * killed, or lost their target or application.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Ease.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "support/AppFixture.h"

namespace {

using engine::Ease;
using engine::GameObject;
using engine::Transform;
using engine::Tween;
using engine::Tweens;
using Journal = std::vector<std::string>;

// --- easing ------------------------------------------------------------------------------------

TEST(EaseTest, KnownPointsOfEachCurve) {
  // One sample of a curve: input t must give expected. For example OutBounce at 0.2 is still in
  // its first arc, so it is 7.5625 * 0.2 * 0.2 = 0.3025, and InBounce at 0.5 is the mirror image,
  // 1 - 0.765625 = 0.234375.
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // Worked out from the curves' formulas (Back: s = 1.70158; Elastic: period 1/3; Bounce: 7.5625).
  const Case kCases[] = {
      {Ease::Linear, 0.25f, 0.25f},        {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},        {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},    {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InOutCubic, 0.75f, 0.9375f},  {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::InOutBack, 0.5f, 0.5f},
      {Ease::OutBounce, 0.2f, 0.3025f},    {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},   {Ease::InOutBounce, 0.25f, 0.1171875f},
      {Ease::InElastic, 0.5f, -0.015625f}, {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::InSine, 0.5f, 0.29289322f},   {Ease::OutSine, 0.5f, 0.70710678f},
      {Ease::InOutSine, 0.25f, 0.14644661f}, {Ease::InOutSine, 0.5f, 0.5f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(engine::EaseValue(c.ease, c.t), c.expected, 1e-5f);
  }
}

TEST(EaseTest, EveryCurveStartsAtZeroEndsAtOneAndClampsItsInput) {
  // Walks the enumerators as integers, so it relies on Linear being first, InOutSine last and no
  // gaps between them. A curve added after InOutSine is not covered until the upper bound moves.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutSine); ++e) {
    SCOPED_TRACE(e);
    const Ease ease = static_cast<Ease>(e);
    EXPECT_NEAR(engine::EaseValue(ease, 0), 0, 1e-6f);
    EXPECT_NEAR(engine::EaseValue(ease, 1), 1, 1e-6f);
    EXPECT_EQ(engine::EaseValue(ease, -2), 0);
    EXPECT_EQ(engine::EaseValue(ease, 3), 1);
    // NaN compares false with every number, so a plain pair of range checks would let it through;
    // it has to come out as 0.
    EXPECT_EQ(engine::EaseValue(ease, std::nanf("")), 0);
  }
}

// --- tweens ------------------------------------------------------------------------------------

class TweenTest : public herd::test::AppTest {
 protected:
  /// 1/8 s frames keep every progress exact in binary.
  static constexpr float kFrame = 0.125f;

  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
  // Eight frames make one second, so a tween of 1 s is half done after Frames(4).
  void Frames(int n) { app->RunFrames(n, kFrame); }
  Transform& MakeObject(const std::string& name, glm::vec3 position = glm::vec3(0)) {
    Transform& t = GameObject::Create(name).transform();
    t.Position(position);
    return t;
  }
  // The callback holds its own copy of the text but reaches the journal through the fixture.
  std::function<void()> Note(std::string text) {
    return [this, text] { journal.push_back(text); };
  }

  Journal journal;
};

TEST_F(TweenTest, MovesAlongItsEaseAndEndsExactlyOnItsValue) {
  Transform& linear = MakeObject("linear");
  Transform& eased = MakeObject("eased");
  Tweens::Move(linear, {4, 0, 0}, 1).Ease(Ease::Linear);
  Tweens::Move(eased, {4, 0, 0}, 1);  // OutQuad by default
  Frames(2);
  EXPECT_FLOAT_EQ(linear.Position().x, 1.0f);
  // OutQuad is 1 - (1 - t)^2: at t = 0.25 that is 1 - 0.5625 = 0.4375, so x is 1.75 where the
  // linear tween is at 1.
  EXPECT_FLOAT_EQ(eased.Position().x, 4 * (1 - 0.75f * 0.75f));
  Frames(2);
  EXPECT_FLOAT_EQ(linear.Position().x, 2.0f);
  EXPECT_FLOAT_EQ(eased.Position().x, 3.0f);
  Frames(4);
  EXPECT_EQ(linear.Position(), glm::vec3(4, 0, 0));
  EXPECT_EQ(eased.Position(), glm::vec3(4, 0, 0));
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, EachKindDrivesItsOwnValue) {
  // The parent's offset of 10 on x tells local from world moves: local (1, 2, 3) is world (11, 2,
  // 3), and world (1, 2, 3) is local (-9, 2, 3).
  Transform& parent = MakeObject("parent", {10, 0, 0});
  Transform& local = GameObject::Create("local", &parent).transform();
  Transform& world = GameObject::Create("world", &parent).transform();
  Transform& axes = GameObject::Create("axes", &parent).transform();
  Transform& scaled = MakeObject("scaled");
  Transform& stretched = MakeObject("stretched");
  float value = 2;
  Tweens::LocalMove(local, {1, 2, 3}, 0.5f);
  Tweens::Move(world, {1, 2, 3}, 0.5f);
  Tweens::LocalMoveX(axes, 5, 0.5f);
  // Half as long as the others: it is over at frame 2, and z has to stay at -5 while the x and y
  // tweens go on writing the same position.
  Tweens::LocalMoveZ(axes, -5, 0.25f);
  Tweens::MoveY(axes, 7, 0.5f);
  Tweens::Scale(scaled, 0, 0.5f);
  Tweens::Scale(stretched, glm::vec3(1, 2, 3), 0.5f);
  Tweens::To([&] { return value; }, [&](float v) { value = v; }, 6, 0.5f).Ease(Ease::Linear);
  Frames(2);
  EXPECT_FLOAT_EQ(value, 4);  // half-way from the value read at the start
  Frames(2);
  EXPECT_EQ(local.LocalPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(local.Position(), glm::vec3(11, 2, 3));
  EXPECT_EQ(world.Position(), glm::vec3(1, 2, 3));
  EXPECT_EQ(world.LocalPosition(), glm::vec3(-9, 2, 3));
  // The axis tweens touch only their coordinate, so they combine.
  EXPECT_EQ(axes.LocalPosition(), glm::vec3(5, 7, -5));
  EXPECT_EQ(scaled.LocalScale(), glm::vec3(0));
  EXPECT_EQ(stretched.LocalScale(), glm::vec3(1, 2, 3));
  EXPECT_EQ(value, 6);
}

TEST_F(TweenTest, UpdateRunsOnEveryStepAndBeforeTheCompletionOnTheLast) {
  Transform& t = MakeObject("t");
  // 0.375 s is three frames; the two frames after them show that neither callback runs again.
  Tweens::Scale(t, 2, 0.375f).OnUpdate(Note("update")).OnComplete(Note("complete"));
  Frames(5);
  EXPECT_EQ(journal, (Journal{"update", "update", "update", "complete"}));
}

TEST_F(TweenTest, AKilledTweenNeverCompletes) {
  struct Case {
    const char* name;
    std::function<void(Tween&)> kill;
  };
  const Case kCases[] = {
      {"Kill", [](Tween& tween) { tween.Kill(); }},
      {"KillAll", [](Tween&) { Tweens::KillAll(); }},
      {"Kill(target)", [](Tween&) { Tweens::Kill(GameObject::Find("t")->transform()); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    Transform& t = MakeObject("t");
    Tween tween = Tweens::MoveX(t, 8, 1).Ease(Ease::Linear).OnComplete(Note("complete"));
    Frames(4);
    EXPECT_TRUE(tween.IsActive());
    c.kill(tween);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(tween.IsPlaying());
    // The tween had four frames left, so eight would be enough for a completion to show up.
    Frames(8);
    EXPECT_TRUE(journal.empty());
    EXPECT_FLOAT_EQ(t.Position().x, 4);  // left where it was
    // Without this the next case would have two objects named t, and the lookup by name in the
    // last case could return the old one.
    engine::DestroyNow(t.gameObject());
  }
}

TEST_F(TweenTest, KillingItselfFromItsLastUpdateSkipsTheCompletion) {
  Transform& t = MakeObject("t");
  // The callback needs the handle of its own tween, which exists only once the whole chain has
  // run. The pointer is captured while it holds an empty handle, and the assignment fills it in.
  auto tween = std::make_shared<Tween>();
  *tween = Tweens::Scale(t, 2, 0.25f).OnComplete(Note("complete")).OnUpdate([this, tween] {
    journal.push_back("update");
    // 0.25 s is two frames, so the second update belongs to the last step, where the completion
    // would otherwise follow.
    if (journal.size() == 2) tween->Kill();
  });
  Frames(4);
  EXPECT_EQ(journal, (Journal{"update", "update"}));
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndCompletesOnce) {
  Transform& t = MakeObject("t");
  Tween tween = Tweens::MoveZ(t, 3, 1).OnUpdate(Note("update")).OnComplete(Note("complete"));
  Frames(1);
  // Ends the tween inside the call: the end value is written, and one more update and the
  // completion run before it returns. The first update in the journal comes from the frame above.
  tween.Kill(true);
  EXPECT_EQ(t.Position().z, 3);
  EXPECT_EQ(journal, (Journal{"update", "update", "complete"}));
  Frames(2);
  EXPECT_EQ(journal.size(), 3u);
}

TEST_F(TweenTest, ZeroDurationCompletesAtTheNextUpdateNotBefore) {
  Transform& t = MakeObject("t");
  // Creating the tween must neither write the value nor call back, even with no time to wait.
  Tweens::MoveX(t, 5, 0).OnComplete(Note("between frames"));
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(t.Position().x, 0);
  Frames(1);
  EXPECT_EQ(journal, (Journal{"between frames"}));
  EXPECT_EQ(t.Position().x, 5);

  // Made during a frame (here from another tween's completion, after the clock has run): the
  // next step is the next frame's.
  journal.clear();
  // The constant getter and empty setter leave nothing to animate; only the completion matters.
  // The tween made inside it also has no duration, yet must not finish in the frame that created
  // it.
  Tweens::To([] { return 0.0f; }, [](float) {}, 1, 0).OnComplete([this] {
    journal.push_back("first");
    Tweens::To([] { return 0.0f; }, [](float) {}, 1, 0).OnComplete(Note("made in a callback"));
  });
  Frames(1);
  EXPECT_EQ(journal, (Journal{"first"}));
  Frames(1);
  EXPECT_EQ(journal, (Journal{"first", "made in a callback"}));
}

TEST_F(TweenTest, TimeCountsFromCreationWhateverTheMomentOfTheFrame) {
  /// Starts a 0.25 s delayed call from OnFrame of its second frame.
  class Starter : public engine::Component {
   public:
    Journal* journal = nullptr;
    int frames = 0;

   protected:
    void OnFrame() override {
      if (++frames != 2) return;
      // Copied to a local so that the completion holds the journal's address and not the
      // component.
      Journal* j = journal;
      Tweens::To([] { return 0.0f; }, [](float) {}, 1, 0.25f).OnComplete([j] { j->push_back("done"); });
    }
  };
  Starter& starter = GameObject::Create("starter").AddComponent<Starter>();
  starter.journal = &journal;
  // If the tween were also charged for the frame it was made in, it would reach 0.25 s here, one
  // frame early.
  Frames(3);  // made at 0.25 s; 0.125 s passed since
  EXPECT_TRUE(journal.empty());
  Frames(1);  // 0.25 s since
  EXPECT_EQ(journal, (Journal{"done"}));
}

TEST_F(TweenTest, KillOfATargetEndsOnlyItsTweens) {
  Transform& a = MakeObject("a");
  Transform& b = MakeObject("b");
  Tween move = Tweens::MoveX(a, 8, 1).OnComplete(Note("a move"));
  Tween scale = Tweens::Scale(a, 3, 1).OnComplete(Note("a scale"));
  float value = 0;
  Tween tied = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1, 1).Target(a).OnComplete(Note("tied"));
  Tween other = Tweens::MoveX(b, 8, 1).OnComplete(Note("b move"));
  // Target replaces the transform the tween was made for: it moves b but is ended with a.
  Tween retargeted = Tweens::MoveY(b, 8, 1).Target(a).OnComplete(Note("b retargeted"));
  Frames(2);
  // The count covers move, scale, tied and retargeted; other belongs to b and goes on to its
  // completion.
  EXPECT_EQ(Tweens::Kill(a), 4);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(scale.IsActive());
  EXPECT_FALSE(tied.IsActive());
  EXPECT_FALSE(retargeted.IsActive());
  EXPECT_TRUE(other.IsActive());
  Frames(8);
  EXPECT_EQ(journal, (Journal{"b move"}));
  EXPECT_EQ(Tweens::Kill(a), 0);
}

TEST_F(TweenTest, TweensOfADestroyedTargetStopSilently) {
  Transform& moved = MakeObject("moved");
  GameObject& owner = GameObject::Create("owner");
  int writes = 0;
  Tween move = Tweens::Move(moved, {1, 1, 1}, 1).OnUpdate(Note("update")).OnComplete(Note("complete"));
  Tween tied = Tweens::To([] { return 0.0f; }, [&](float) { ++writes; }, 1, 1).Target(owner).OnComplete(Note("tied"));
  Frames(1);
  // Drops the update of the first frame, so anything found later was written after the objects
  // were destroyed.
  journal.clear();
  const int writesBefore = writes;
  engine::DestroyNow(moved.gameObject());
  engine::DestroyNow(owner);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(tied.IsActive());
  Frames(10);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(writes, writesBefore);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ADelayedTweenHoldsStillThenStartsFromWhereItIsThen) {
  Transform& t = MakeObject("t");
  // The delay takes two frames and the move four. From 2 to 10 the half-way point is 6; a start
  // read at creation would be 0 and give 5.
  Tween tween = Tweens::MoveX(t, 10, 0.5f).Delay(0.25f).Ease(Ease::Linear);
  EXPECT_TRUE(tween.IsPlaying());
  Frames(1);
  t.Position({2, 0, 0});  // moved by someone else during the delay
  Frames(1);              // the delay ends: start read, no progress yet
  EXPECT_EQ(t.Position().x, 2);
  Frames(2);
  EXPECT_FLOAT_EQ(t.Position().x, 6);
  Frames(2);
  EXPECT_EQ(t.Position().x, 10);
}

TEST_F(TweenTest, APausedTweenStaysActiveAndHoldsItsPlace) {
  Transform& t = MakeObject("t");
  Tween tween = Tweens::MoveX(t, 8, 1).Ease(Ease::Linear);
  Frames(2);
  tween.Pause();
  EXPECT_TRUE(tween.IsActive());
  EXPECT_FALSE(tween.IsPlaying());
  Frames(4);
  EXPECT_FLOAT_EQ(t.Position().x, 2);
  tween.Play();
  // Two of the eight frames were used before the pause and the four paused ones do not count, so
  // six are left.
  Frames(6);
  EXPECT_EQ(t.Position().x, 8);
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, ShakeStaysWithinItsStrengthAndComesBackToItsStart) {
  Transform& t = MakeObject("t", {1, 2, 3});
  const glm::vec3 strength(0.5f, 1, 0);
  Tweens::ShakePosition(t, 1, strength, 10, 90, true).Ease(Ease::Linear);
  bool moved = false;
  // Seven of the eight frames, so the shake is still running at each check; the eighth must bring
  // it back exactly.
  for (int i = 0; i < 7; ++i) {
    Frames(1);
    const glm::vec3 offset = t.LocalPosition() - glm::vec3(1, 2, 3);
    EXPECT_LE(std::abs(offset.x), strength.x + 1e-5f);
    EXPECT_LE(std::abs(offset.y), strength.y + 1e-5f);
    EXPECT_EQ(offset.z, 0);
    // Guards against a shake that never moves, which would pass the bounds above.
    moved = moved || offset != glm::vec3(0);
  }
  EXPECT_TRUE(moved);
  Frames(1);
  EXPECT_EQ(t.LocalPosition(), glm::vec3(1, 2, 3));
}

TEST_F(TweenTest, AnExceptionInACallbackIsLoggedAndEndsThatTweenOnly) {
  engine::LogCapture capture;
  Transform& t = MakeObject("t");
  Tween bad = Tweens::Scale(t, 2, 1).OnUpdate([] { throw std::runtime_error("bad update"); }).OnComplete(Note("bad"));
  Tweens::MoveX(t, 1, 0.25f).OnComplete(Note("good"));
  Frames(3);
  // Three frames ran but only one error is expected: the first throw ends the tween, so its update
  // is not called again. The move on the same transform carries on and completes in frame 2.
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error), (Journal{"Exception in a tween: bad update"}));
  EXPECT_FALSE(bad.IsActive());
  EXPECT_EQ(journal, (Journal{"good"}));
}

TEST_F(TweenTest, KillAllCountsAndHandlesOutliveTheApplication) {
  Transform& t = MakeObject("t");
  Tween a = Tweens::MoveX(t, 1, 1);
  Tweens::To([] { return 0.0f; }, [](float) {}, 1, 0.5f);
  Tweens::Scale(t, 1, 0).Kill();
  // The scale tween was killed on its own just before, so only the two others are counted.
  EXPECT_EQ(Tweens::KillAll(), 2);
  EXPECT_EQ(Tweens::KillAll(), 0);
  Tween b = Tweens::MoveX(t, 1, 1);
  EXPECT_NE(a, b);
  EXPECT_TRUE(b.IsActive());
  // Destroys the application while b is still active. From here on t refers to a destroyed object,
  // and only the handles may be used.
  app.reset();
  EXPECT_FALSE(b.IsActive());
  b.Kill();  // no clock: nothing to do
  EXPECT_EQ(Tweens::KillAll(), 0);
}

}  // namespace
