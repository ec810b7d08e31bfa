/*
 * Drives a small animator controller frame by frame and checks when, and whether, callbacks given
 * to AnimatorExtend run. The fixture builds a new application and puppet for each test. Run times
 * are measured in engine time and compared with windows made of the state's length, the sampling
 * waits and a few frames. The other tests follow the watcher component: while it sits on the
 * object a further watch is refused, so it must go however a watch ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/Time.h"
#include "support/AppFixture.h"
#include "toolkit/AnimatorExtend.h"
#include "toolkit/AnimatorOverCallback.h"

namespace {

using engine::Animator;
using Pelmor::AnimatorExtend;
using Pelmor::AnimatorOverCallback;

// Idle loops (1 s); Wave plays once (0.5 s), Long once (2 s), Swing loops (2 s); Sit (0.5 s,
// once) is entered while Pose == 1.
constexpr const char* kController = R"({
  "parameters": [{"name": "Wave", "type": "trigger"}, {"name": "Long", "type": "trigger"},
                 {"name": "Swing", "type": "trigger"}, {"name": "Pose", "type": "int"}],
  "layers": [{"default": "Idle",
    "states": [{"name": "Idle", "clip": "Rest", "length": 1, "loop": true},
               {"name": "Wave", "clip": "Rest", "length": 0.5},
               {"name": "Long", "clip": "Rest", "length": 2},
               {"name": "Swing", "clip": "Rest", "length": 2, "loop": true},
               {"name": "Sit", "clip": "Rest", "length": 0.5}],
    "transitions": [{"from": "*", "to": "Wave", "trigger": "Wave"},
                    {"from": "*", "to": "Long", "trigger": "Long"},
                    {"from": "*", "to": "Swing", "trigger": "Swing"},
                    {"from": "Idle", "to": "Sit", "conditions": [{"parameter": "Pose", "mode": "Equals", "value": 1}]}]}]
})";

// The same length as the fixture's fixed step, so the time windows can be written in frames.
constexpr float kFrame = 1 / 60.0f;

class AnimatorExtendTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    content.Write("animators/wave.json", kController);
    // Started without an argument, the application reads the temporary folder, which is where the
    // controller file was just written.
    StartApp();
    engine::GameObject& go = engine::GameObject::Create("Puppet");
    animator = &go.AddComponent<Animator>();
    animator->Controller(engine::AnimatorController::Load("animators/wave.json"));
  }

  /// A callback that notes the time since `start` at which it ran.
  std::function<void()> Note(std::vector<double>& at) {
    // Taken when Note is called, which is while the arguments of the watch are built. The list is
    // held by reference and must outlive the watch.
    const double start = engine::Time::Now();
    return [&at, start] { at.push_back(engine::Time::Now() - start); };
  }
  AnimatorOverCallback* Watcher() const { return animator->gameObject().GetComponent<AnimatorOverCallback>(); }

  Animator* animator = nullptr;
};

TEST_F(AnimatorExtendTest, DefaultsRunTheCallbackAtTheFirstLookAfterOnePlayOfTheNewState) {
  std::vector<double> ran;
  // Without a time argument the callback waits for one full play of the new state.
  AnimatorExtend::SetTrigger(*animator, "Wave", Note(ran));
  ASSERT_NE(Watcher(), nullptr);
  RunFor(0.5f);
  EXPECT_TRUE(ran.empty());
  RunFor(0.2f);
  ASSERT_EQ(ran.size(), 1u);
  // Wave starts one frame after the call; a sample at 1 needs its full 0.5 s, and is judged one
  // 0.03 s wait later; samples come every two frames.
  EXPECT_GE(ran[0], kFrame + 0.5 + 0.03 - 1e-4);
  EXPECT_LE(ran[0], kFrame + 0.5 + 0.03 + 3 * kFrame + 1e-4);
  Step();
  EXPECT_EQ(Watcher(), nullptr);  // destroyed at the end of the frame it fired in
}

TEST_F(AnimatorExtendTest, TimeZeroFiresAtTheFirstUsableLook) {
  struct Case {
    const char* name;
    int framesBefore;  // Idle (1 s loop) played this long before the call
    double earliest, latest;
  };
  const Case cases[] = {
      // The first sample (Idle below 1) is usable: judged after the first 0.1 s wait.
      {"fresh idle", 0, 0.1, 0.1 + kFrame},
      // Idle past 1: that first sample is ignored; the next one, 0.1 s later, is Wave's.
      {"idle played 1.5 times", 90, 0.2, 0.2 + 2 * kFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Step(c.framesBefore);
    std::vector<double> ran;
    AnimatorExtend::SetTrigger(*animator, "Wave", Note(ran), 0);
    RunFor(0.4f);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_GE(ran[0], c.earliest - 1e-4);
    EXPECT_LE(ran[0], c.latest + 1e-4);
    Step();
  }
}

TEST_F(AnimatorExtendTest, HalfWayOfATwoSecondStateFiresJustAfterOneSecondNeverEarlier) {
  std::vector<double> ran;
  // The time counts in plays of the state, not seconds: 0.5 of the 2 s state is 1 s. The latest
  // allowed moment, about 1.097 s, lies inside the 1.2 s run.
  AnimatorExtend::SetTrigger(*animator, "Long", Note(ran), 0.5f);
  RunFor(1.0f);
  EXPECT_TRUE(ran.empty());
  RunFor(0.2f);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_GE(ran[0], kFrame + 1.0 + 0.03 - 1e-4);
  EXPECT_LE(ran[0], kFrame + 1.0 + 0.03 + 3 * kFrame + 1e-4);
}

TEST_F(AnimatorExtendTest, ALoopingStateFiresAfterItsFirstLoop) {
  std::vector<double> ran;
  // Swing repeats without an end of its own, so the watch must fire on reaching one play, at about
  // 2.047 s or a little later.
  AnimatorExtend::SetTrigger(*animator, "Swing", Note(ran));
  RunFor(2.0f);
  EXPECT_TRUE(ran.empty());
  RunFor(0.2f);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_GE(ran[0], kFrame + 2.0 + 0.03 - 1e-4);
}

TEST_F(AnimatorExtendTest, ASecondWatchOnTheSameObjectIsRefusedButItsTriggerFires) {
  engine::LogCapture log;
  std::vector<double> first, second;
  AnimatorExtend::SetTrigger(*animator, "Long", Note(first));
  AnimatorExtend::SetTrigger(*animator, "Wave", Note(second));
  // Both triggers are read before a frame has run, so they are still set; the refusal concerns the
  // second callback alone.
  EXPECT_TRUE(animator->GetTrigger("Long"));
  EXPECT_TRUE(animator->GetTrigger("Wave"));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"already have callback"}));
  // Longer than either state plays, so a second callback that had been kept would have run by now.
  RunFor(3.0f);
  EXPECT_EQ(first.size(), 1u);
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"already have callback"}));
}

TEST_F(AnimatorExtendTest, ByIdAndSetIntegerChangeTheAnimatorThenWatch) {
  struct Case {
    const char* name;
    std::function<void(Animator&, std::function<void()>)> start;
    const char* state;
  };
  const Case cases[] = {
      {"trigger id", [](Animator& a, auto cb) { AnimatorExtend::SetTrigger(a, Animator::ParameterId("Wave"), cb); }, "Wave"},
      {"integer", [](Animator& a, auto cb) { AnimatorExtend::SetInteger(a, "Pose", 1, cb); }, "Sit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sit can be entered from Idle alone, and the case before leaves the animator in Wave. Without
    // a new start the integer case would not reach its state.
    animator->Controller(engine::AnimatorController::Load("animators/wave.json"));  // back to Idle
    std::vector<double> ran;
    c.start(*animator, Note(ran));
    Step();
    // One frame is enough for the change to take effect; the callback is still half a second away.
    EXPECT_EQ(animator->CurrentState(0).name, c.state);
    RunFor(0.7f);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_GE(ran[0], kFrame + 0.5 + 0.03 - 1e-4);
    Step();
  }
}

TEST_F(AnimatorExtendTest, AWatchAskedForInTheFiringFrameIsRefused) {
  engine::LogCapture log;
  int inner = 0;
  bool outer = false;
  AnimatorExtend::SetTrigger(*animator, "Wave", [&] {
    outer = true;
    // The outer watcher stays on the object until the end of the frame in which it fires, so this
    // request finds it there and its callback is dropped.
    AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++inner; });
  });
  // Leaves time for Wave to play again after the first callback, so a kept inner callback would
  // show.
  RunFor(2.0f);
  EXPECT_TRUE(outer);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"already have callback"}));
}

// However a watch ends without its callback, its watcher goes, so the object takes a new watch.
TEST_F(AnimatorExtendTest, AWatchThatEndsEarlyLeavesNoWatcherBehind) {
  struct Case {
    const char* what;
    std::function<void()> start;  // asks for a watch and ends it early
  };
  const Case cases[] = {
      {"animator destroyed",
       [this] {
         // The callback itself reports a failure, so a watch that outlives its end fails the test.
         AnimatorExtend::SetTrigger(*animator, "Wave", [] { ADD_FAILURE() << "ran"; });
         Step(3);
         // Fetched while the animator still exists; afterwards the member pointer dangles until
         // the new component is stored in it.
         engine::GameObject& go = animator->gameObject();
         engine::DestroyNow(*animator);
         RunFor(1.0f);
         animator = &go.AddComponent<Animator>();
         animator->Controller(engine::AnimatorController::Load("animators/wave.json"));
       }},
      {"object hidden mid-watch",
       [this] {
         AnimatorExtend::SetTrigger(*animator, "Wave", [] { ADD_FAILURE() << "ran"; });
         // Three frames are 0.05 s, well inside the 0.5 s of Wave, so the watch is still running
         // when the object is hidden.
         Step(3);
         animator->gameObject().SetActive(false);
         Step(3);
         animator->gameObject().SetActive(true);
       }},
      {"watch asked while hidden",
       [this] {
         animator->gameObject().SetActive(false);
         AnimatorExtend::SetTrigger(*animator, "Wave", [] { ADD_FAILURE() << "ran"; });
         Step(3);
         animator->gameObject().SetActive(true);
       }},
      {"callback throws",
       [this] {
         AnimatorExtend::SetTrigger(*animator, "Wave", [] { throw std::runtime_error("callback failed"); });
         // Nothing here catches the exception, so the test goes on only if it is stopped before it
         // leaves RunFor.
         RunFor(1.5f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.start();
    Step(1);
    EXPECT_EQ(Watcher(), nullptr);
    // Capturing starts after the early end, so what that step logged is not counted against the
    // new watch.
    engine::LogCapture log;
    int ran = 0;
    AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++ran; });
    RunFor(1.5f);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.Texts(engine::LogLevel::Info).empty());  // no "already have callback"
  }
}

TEST_F(AnimatorExtendTest, DisablingOnlyTheWatcherDoesNotStopIt) {
  int ran = 0;
  AnimatorExtend::SetTrigger(*animator, "Wave", [&] { ++ran; });
  // The object stays active, which sets this apart from the hidden cases above, where the watch
  // does end.
  Watcher()->Enabled(false);
  RunFor(1.0f);
  EXPECT_EQ(ran, 1);
}

}  // namespace
