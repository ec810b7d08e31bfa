/*
 * Exercises routines, which are coroutines hosted by a component and resumed frame by frame: how
 * long waits last, nesting, handles, stopping, destroyed hosts, escaping exceptions and their
 * place within a frame. Small coroutines write to a journal or count their resumes. The tests step
 * the application by frames of a fixed length and compare the journal with the exact order
 * expected. Starting a routine runs it to its first yield before the call returns, so many tests
 * check the journal before any frame has run.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/BlockPool.h"
#include "engine/Registry.h"
#include "engine/Routine.h"
#include "engine/RoutineRunner.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;
using engine::Routine;
using engine::RoutineHandle;
using engine::WaitForSeconds;
using engine::WaitForSecondsRealtime;
using Journal = std::vector<std::string>;

/// A component that only hosts routines.
class RoutineHost : public engine::Component {};
HERD_REGISTER_COMPONENT(RoutineHost);

/// Notes its text when destroyed: shows that a stopped routine's frame went away.
struct LocalProbe {
  // The journal has to outlive the routine that holds the probe, because the destructor writes to
  // it.
  Journal* journal;
  const char* text;
  ~LocalProbe() { journal->push_back(text); }
};

// The label is taken by value so that it is kept in the coroutine's frame. A reference to the
// caller's temporary string would dangle after the first yield.
Routine NoteWaitNote(Journal* journal, std::string label, float seconds) {
  journal->push_back(label + " start");
  co_yield WaitForSeconds(seconds);
  journal->push_back(label + " end");
}

// Takes the wait by pointer so that several routines yield the very same object; it must live
// until the last of them has yielded it.
Routine NoteSharedWait(Journal* journal, std::string label, const WaitForSeconds* wait) {
  journal->push_back(label + " start");
  co_yield *wait;
  journal->push_back(label + " end");
}

// Counts after the yield, so starting it leaves the counter at 0 and each resume adds one.
Routine CountFrames(int* counter) {
  for (;;) {
    co_yield nullptr;
    ++*counter;
  }
}

Routine Inner(Journal* journal, std::string label, float seconds) {
  journal->push_back(label + " 1");
  co_yield WaitForSeconds(seconds);
  journal->push_back(label + " 2");
}

// Yielding a Routine runs it nested: the line after the yield is reached only when the nested one
// has ended.
Routine Middle(Journal* journal) {
  journal->push_back("middle 1");
  co_yield Inner(journal, "inner", 0.25f);
  journal->push_back("middle 2");
}

Routine Outer(Journal* journal) {
  journal->push_back("outer 1");
  co_yield Middle(journal);
  journal->push_back("outer 2");
  co_yield Inner(journal, "second", 0.0f);
  journal->push_back("outer 3");
}

Routine WaitFor(Journal* journal, RoutineHandle other) {
  journal->push_back("waiter start");
  co_yield other;
  journal->push_back("waiter end");
}

// The loop has no exit, so the probe is destroyed only when the suspended frame itself is
// destroyed.
Routine Forever(Journal* journal) {
  LocalProbe probe{journal, "locals destroyed"};
  for (;;) co_yield WaitForSeconds(0.25f);
}

class RoutineTest : public herd::test::AppTest {
 protected:
  /// 1/8 s frames keep every deadline exact in binary.
  static constexpr float kFrame = 0.125f;

  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
  void Frames(int n) { app->RunFrames(n, kFrame); }
  RoutineHost& MakeHost(const std::string& name = "host", engine::Transform* parent = nullptr) {
    return GameObject::Create(name, parent).AddComponent<RoutineHost>();
  }
  // Looks the runner up with FindService, which does not create it. Without a runner nothing can
  // be running, hence 0.
  size_t Running() {
    auto* runner = app->FindService<engine::RoutineRunner>();
    return runner ? runner->RunningCount() : 0;
  }

  Journal journal;
};

// --- waits -------------------------------------------------------------------------------------

TEST_F(RoutineTest, RunsToItsFirstYieldAtOnceAndResumesInTheFirstFramePastTheWait) {
  struct Case {
    float seconds;
    int framesBeforeResume;
  };
  // Frames end at 0.125, 0.25, 0.375...: a wait resumes in the first frame whose time reaches it.
  constexpr Case kCases[] = {{0.25f, 2}, {0.3f, 3}, {0.375f, 3}, {0.0f, 1}, {-1.0f, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seconds);
    journal.clear();
    RoutineHost& host = MakeHost();
    RoutineHandle handle = host.StartRoutine(NoteWaitNote(&journal, "r", c.seconds));
    EXPECT_EQ(journal, (Journal{"r start"}));
    EXPECT_TRUE(handle.Running());
    // For a wait of 0.3 s the frames at 0.125 and 0.25 fall short and the one at 0.375 resumes it,
    // so two quiet frames come first. Zero and negative waits still give up one frame; for them
    // this call runs none.
    Frames(c.framesBeforeResume - 1);
    EXPECT_EQ(journal, (Journal{"r start"}));
    Frames(1);
    EXPECT_EQ(journal, (Journal{"r start", "r end"}));
    EXPECT_FALSE(handle.Running());
    // The handle itself turns false once its routine has ended, just as Running() does.
    EXPECT_FALSE(handle);
  }
}

TEST_F(RoutineTest, NullWaitsExactlyOneFrame) {
  RoutineHost& host = MakeHost();
  int frames = 0;
  host.StartRoutine(CountFrames(&frames));
  EXPECT_EQ(frames, 0);
  // The count is compared after each frame, so a resume that came early, late or twice would show
  // at once.
  for (int i = 1; i <= 4; ++i) {
    Frames(1);
    EXPECT_EQ(frames, i);
  }
}

TEST_F(RoutineTest, ScaledWaitsFollowTheTimeScaleAndRealtimeWaitsDoNot) {
  RoutineHost& host = MakeHost();
  engine::Time::TimeScale(0.5f);
  RoutineHandle scaled = host.StartRoutine(NoteWaitNote(&journal, "scaled", 0.25f));
  // The journal comes in as a parameter, not a capture. Captures live in the lambda object, which
  // is gone after this statement while the coroutine's frame lives on; parameters are copied into
  // that frame.
  RoutineHandle realtime = host.StartRoutine([](Journal* j) -> Routine {
    co_yield WaitForSecondsRealtime(0.25f);
    j->push_back("realtime end");
  }(&journal));
  Frames(2);  // 0.25 s unscaled, 0.125 s scaled
  EXPECT_FALSE(realtime.Running());
  EXPECT_TRUE(scaled.Running());
  // Four frames of 0.125 s at half speed make 0.25 s of scaled time, which ends the scaled wait.
  Frames(2);
  EXPECT_FALSE(scaled.Running());
  EXPECT_EQ(journal, (Journal{"scaled start", "realtime end", "scaled end"}));
}

TEST_F(RoutineTest, OneWaitObjectServesRoutinesThatWaitAtDifferentTimes) {
  static const WaitForSeconds wait(0.25f);
  RoutineHost& a = MakeHost("a");
  RoutineHost& b = MakeHost("b");
  a.StartRoutine(NoteSharedWait(&journal, "a", &wait));
  Frames(1);
  // Routine b starts one frame after a, so the same wait object has to give a deadline of 0.25 for
  // a and 0.375 for b. That works only if the deadline is kept per routine and not in the wait.
  b.StartRoutine(NoteSharedWait(&journal, "b", &wait));
  Frames(1);  // t = 0.25: a's deadline
  EXPECT_EQ(journal, (Journal{"a start", "b start", "a end"}));
  Frames(1);  // t = 0.375: b's
  EXPECT_EQ(journal, (Journal{"a start", "b start", "a end", "b end"}));
  EXPECT_EQ(wait.Seconds(), 0.25f);
}

// --- nested routines and handles ---------------------------------------------------------------

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndInsideAndTheOuterGoesOnAtOnce) {
  RoutineHost& host = MakeHost();
  RoutineHandle handle = host.StartRoutine(Outer(&journal));
  // One start call descends through all three levels, down to the first real wait.
  EXPECT_EQ(journal, (Journal{"outer 1", "middle 1", "inner 1"}));
  Frames(1);
  // At 0.125 s the innermost wait still holds up the whole chain.
  EXPECT_EQ(journal.size(), 3u);
  Frames(1);  // the inner wait ends; middle and outer continue in the same step
  EXPECT_EQ(journal, (Journal{"outer 1", "middle 1", "inner 1", "inner 2", "middle 2", "outer 2", "second 1"}));
  EXPECT_TRUE(handle.Running());
  Frames(1);  // the zero wait of the second nested routine
  EXPECT_EQ(journal.back(), "outer 3");
  EXPECT_FALSE(handle.Running());
  // The nested routines have left nothing behind in the runner's count either.
  EXPECT_EQ(Running(), 0u);
}

TEST_F(RoutineTest, WaitingOnAHandleResumesWhenThatRoutineEnds) {
  RoutineHost& host = MakeHost();
  RoutineHandle first = host.StartRoutine(NoteWaitNote(&journal, "first", 0.25f));
  RoutineHandle waiter = host.StartRoutine(WaitFor(&journal, first));
  Frames(1);
  EXPECT_TRUE(waiter.Running());
  Frames(1);  // first ends earlier in the same step, so the waiter goes on at once
  EXPECT_EQ(journal, (Journal{"first start", "waiter start", "first end", "waiter end"}));
  EXPECT_FALSE(waiter.Running());
}

TEST_F(RoutineTest, WaitingOnAnEndedOrStoppedRoutineGoesOn) {
  RoutineHost& host = MakeHost();
  // An empty handle and one of a finished routine: on at once.
  host.StartRoutine(WaitFor(&journal, RoutineHandle()));
  // No frame has run since the start: a wait on an empty handle does not suspend the routine even
  // for one frame.
  EXPECT_EQ(journal, (Journal{"waiter start", "waiter end"}));

  journal.clear();
  RoutineHandle forever = host.StartRoutine(Forever(&journal));
  host.StartRoutine(WaitFor(&journal, forever));
  Frames(3);
  EXPECT_EQ(journal, (Journal{"waiter start"}));
  // Stopping destroys the suspended frame right away, so the probe's note comes before the call
  // returns. The waiter notices only when the next frame steps it.
  host.StopRoutine(forever);
  EXPECT_EQ(journal, (Journal{"waiter start", "locals destroyed"}));
  Frames(1);
  EXPECT_EQ(journal, (Journal{"waiter start", "locals destroyed", "waiter end"}));
}

// --- stopping ----------------------------------------------------------------------------------

/// A minimal two-state actor in the style of the game's state objects: each state's entry starts
/// its routine and its exit stops it; the routine re-checks the state around every wait.
class Actor : public engine::Component {
 public:
  Journal* journal = nullptr;
  int state = 0;
  RoutineHandle routine;

  // Can be called from outside or from inside the state's own routine. In the second case the stop
  // does not unwind the caller: its body runs on until its next yield.
  void SetState(int next) {
    routine = RoutineHandle();
    StopRoutine("state");  // exit of the old state
    // Must be set before the new routine starts. The routine runs to its first wait inside
    // StartRoutine, and with the old value its state check would end it at once.
    state = next;
    routine = StartRoutine("state", StateRoutine(next));  // entry of the new one
  }

 private:
  // As a member coroutine it keeps a pointer to the actor, so the actor must still exist whenever
  // the body runs.
  Routine StateRoutine(int mine) {
    journal->push_back("enter " + std::to_string(mine));
    for (;;) {
      if (state != mine) co_return;
      co_yield WaitForSeconds(0.25f);
      if (state != mine) co_return;
      journal->push_back("act " + std::to_string(mine));
      SetState(mine == 1 ? 2 : 1);  // stops this very routine
      // Still runs although the routine has just been stopped, and it comes after the new state's
      // "enter" note, because the new routine has already run to its first yield.
      journal->push_back("after change " + std::to_string(mine));
      co_yield nullptr;
      journal->push_back("resumed " + std::to_string(mine));  // must never run
    }
  }
};

TEST_F(RoutineTest, ARoutineStoppedByAStateChangeItMadeDoesNotResume) {
  Actor& actor = GameObject::Create("actor").AddComponent<Actor>();
  actor.journal = &journal;
  actor.SetState(1);
  // Two frames add up to the 0.25 s wait, so each pair lets one state act once.
  Frames(2);  // state 1 acts, switches to 2
  Frames(2);  // state 2 acts, switches to 1
  // A stopped routine that was wrongly kept would resume from its null yield in this frame and add
  // a "resumed" note.
  Frames(1);
  EXPECT_EQ(journal, (Journal{"enter 1", "act 1", "enter 2", "after change 1", "act 2", "enter 1",
                              "after change 2"}));
  auto& runner = app->GetService<engine::RoutineRunner>();
  // Only the routine of the newest state is left; the two that stopped themselves are no longer
  // counted.
  EXPECT_EQ(runner.RunningCount(actor), 1u);
}

TEST_F(RoutineTest, ReEnteringTheSameStateDuringAWaitLeavesOneRoutine) {
  Actor& actor = GameObject::Create("actor").AddComponent<Actor>();
  actor.journal = &journal;
  actor.SetState(1);
  Frames(1);
  // Copied before the change, because SetState overwrites the actor's handle.
  RoutineHandle old = actor.routine;
  // The state number stays 1, so the routine's own state check could not tell the old run from the
  // new one. Only the stop by name keeps the first from acting.
  actor.SetState(1);
  EXPECT_FALSE(old.Running());
  EXPECT_TRUE(actor.routine.Running());
  EXPECT_EQ(app->GetService<engine::RoutineRunner>().RunningCount(actor), 1u);
  Frames(1);  // the first routine's deadline passes: nothing acts
  EXPECT_EQ(journal, (Journal{"enter 1", "enter 1"}));
  Frames(1);  // the second one's
  EXPECT_EQ(journal, (Journal{"enter 1", "enter 1", "act 1", "enter 2", "after change 1"}));
}

TEST_F(RoutineTest, ARoutineStoppedByOneItStartedGoesOnToItsNextYieldOnly) {
  RoutineHost& host = MakeHost();
  // The outer body starts the inner one, whose first step stops the outer while the outer's body
  // is still on the call stack.
  RoutineHandle outer = host.StartRoutine("outer", [](Journal* j, RoutineHost* h) -> Routine {
    // The inner body runs to its null yield within this call, so the outer has already been
    // stopped when the call returns and its next line runs.
    h->StartRoutine([](Journal* j2, RoutineHost* h2) -> Routine {
      h2->StopRoutine("outer");
      j2->push_back("inner stopped outer");
      co_yield nullptr;
      j2->push_back("inner resumed");
    }(j, h));
    j->push_back("outer after start");
    co_yield nullptr;
    j->push_back("outer resumed");
  }(&journal, &host));
  // The routine was stopped while it was still being started, so the handle is already over when
  // the caller receives it.
  EXPECT_FALSE(outer.Running());
  Frames(2);
  // The inner routine is a separate one on the same host, not nested, so stopping the outer by
  // name leaves it to finish.
  EXPECT_EQ(journal, (Journal{"inner stopped outer", "outer after start", "inner resumed"}));
  EXPECT_EQ(Running(), 0u);
}

TEST_F(RoutineTest, StopByNameStopsEveryRoutineOfThatNameOnThatHostOnly) {
  RoutineHost& host = MakeHost("host");
  RoutineHost& other = MakeHost("other");
  RoutineHandle a = host.StartRoutine("blink", NoteWaitNote(&journal, "a", 1));
  RoutineHandle b = host.StartRoutine("blink", NoteWaitNote(&journal, "b", 1));
  RoutineHandle c = host.StartRoutine("walk", NoteWaitNote(&journal, "c", 1));
  RoutineHandle d = other.StartRoutine("blink", NoteWaitNote(&journal, "d", 1));
  // Both "blink" routines of this host go. The "walk" on the same host and the "blink" on the
  // other one stay.
  host.StopRoutine("blink");
  EXPECT_FALSE(a.Running());
  EXPECT_FALSE(b.Running());
  EXPECT_TRUE(c.Running());
  EXPECT_TRUE(d.Running());
  other.StopRoutine(c);  // not its routine: ignored
  EXPECT_TRUE(c.Running());
  host.StopAllRoutines();
  EXPECT_FALSE(c.Running());
  EXPECT_TRUE(d.Running());
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutinesDisablingTheComponentDoesNot) {
  struct Case {
    const char* name;
    bool deactivate;  // else disable the host component
    bool deactivateParent;
  };
  constexpr Case kCases[] = {{"disable", false, false}, {"deactivate", true, false}, {"deactivate parent", true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GameObject& parent = GameObject::Create("parent");
    RoutineHost& host = MakeHost("host", &parent.transform());
    int frames = 0;
    RoutineHandle handle = host.StartRoutine(CountFrames(&frames));
    Frames(1);
    if (!c.deactivate) host.Enabled(false);
    else if (c.deactivateParent) parent.SetActive(false);
    else host.gameObject().SetActive(false);
    // A disabled component keeps its routines; an inactive object, or an inactive parent above it,
    // ends them.
    EXPECT_EQ(handle.Running(), !c.deactivate);
    Frames(2);
    // One count was made before the change. Two more frames bring a surviving routine to 3, while
    // a stopped one stays at 1.
    EXPECT_EQ(frames, c.deactivate ? 1 : 3);
    // Coming back does not bring a stopped routine back.
    host.Enabled(true);
    parent.SetActive(true);
    host.gameObject().SetActive(true);
    Frames(1);
    EXPECT_EQ(frames, c.deactivate ? 1 : 4);
    // Destroys the host along with its parent, so the next case starts with no routine left over.
    engine::DestroyNow(parent);
  }
}

TEST_F(RoutineTest, DestroyingTheHostStopsItsRoutinesAndDropsTheirFrames) {
  RoutineHost& deferred = MakeHost("deferred");
  RoutineHost& now = MakeHost("now");
  RoutineHandle a = deferred.StartRoutine(Forever(&journal));
  RoutineHandle b = now.StartRoutine(Forever(&journal));
  // Immediate destruction drops the suspended frame within the call, so its local is gone before
  // any frame runs.
  engine::DestroyNow(now.gameObject());
  EXPECT_FALSE(b.Running());
  EXPECT_EQ(journal, (Journal{"locals destroyed"}));
  engine::Destroy(deferred.gameObject());
  EXPECT_TRUE(a.Running());  // until the end of the frame
  Frames(1);
  EXPECT_FALSE(a.Running());
  // The second entry is the probe of the deferred host, destroyed together with its object.
  EXPECT_EQ(journal.size(), 2u);
  EXPECT_EQ(Running(), 0u);
}

TEST_F(RoutineTest, PerHostCountsFollowEndsAndHostsDestroyedByTheirOwnRoutine) {
  auto& runner = app->GetService<engine::RoutineRunner>();
  RoutineHost& steady = MakeHost("steady");
  steady.StartRoutine(Forever(&journal));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The zero wait makes this routine end in the next frame, so the host's count should go from 2
    // back to 1 each time round. A count not lowered at the end would climb with each pass.
    steady.StartRoutine(Inner(&journal, "short", 0.0f));
    EXPECT_EQ(runner.RunningCount(steady), 2u);
    Frames(1);
    EXPECT_EQ(runner.RunningCount(steady), 1u);
  }
  RoutineHost& doomed = MakeHost("doomed");
  doomed.StartRoutine([](RoutineHost* h) -> Routine {
    co_yield nullptr;
    // The body is executing while its host goes away, so its frame cannot be freed here; it has to
    // last until the body reaches its next yield.
    engine::DestroyNow(h->gameObject());  // its own frame is on the stack
    co_yield nullptr;
  }(&doomed));
  Frames(1);
  // A host made now may sit where the destroyed one was; it starts from nothing.
  RoutineHost& next = MakeHost("next");
  EXPECT_EQ(runner.RunningCount(next), 0u);
  next.StartRoutine(Forever(&journal));
  EXPECT_EQ(runner.RunningCount(next), 1u);
  // One routine on the steady host and one on the new host; the doomed one has left the total.
  EXPECT_EQ(Running(), 2u);
}

TEST_F(RoutineTest, FinishedRoutinesGiveTheirFramesAndRecordsBackToThePool) {
  // Without pooling the number of free blocks says nothing about what was given back.
  if (!engine::BlockPool::Pooling()) GTEST_SKIP() << "every request goes to the heap in this build";
  RoutineHost& host = MakeHost();
  auto cycle = [&] {
    RoutineHandle handle = host.StartRoutine(Outer(&journal));
    // Outer needs three frames, two for the 0.25 s wait and one for the zero wait, so four leave
    // one to spare.
    Frames(4);
    EXPECT_FALSE(handle.Running());
  };
  cycle();  // warms the lists
  const size_t warm = engine::BlockPool::FreeBlocks();
  for (int i = 0; i < 4; ++i) cycle();
  // After the first cycle each further one should return exactly what it took; a block held back
  // would change the count.
  EXPECT_EQ(engine::BlockPool::FreeBlocks(), warm);
}

TEST_F(RoutineTest, ARoutineThatHidesItsOwnObjectEndsAtItsNextYield) {
  RoutineHost& host = MakeHost("self");
  RoutineHandle handle = host.StartRoutine([](Journal* j, RoutineHost* h) -> Routine {
    co_yield nullptr;
    h->gameObject().SetActive(false);
    // Hiding the object stops the routine but does not interrupt the code in progress, so this
    // note is still written.
    j->push_back("still running after the hide");
    co_yield nullptr;
    j->push_back("resumed");
  }(&journal, &host));
  Frames(3);
  EXPECT_EQ(journal, (Journal{"still running after the hide"}));
  EXPECT_FALSE(handle.Running());
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectRunsNothingAndWarns) {
  engine::LogCapture capture;
  RoutineHost& host = MakeHost("sleeper");
  host.gameObject().SetActive(false);
  // Calling the coroutine only creates it. The body begins when the host starts it, and here the
  // start is refused, so not even "r start" is noted.
  RoutineHandle handle = host.StartRoutine(NoteWaitNote(&journal, "r", 0));
  EXPECT_FALSE(handle);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(capture.Texts(engine::LogLevel::Warning),
            (Journal{"Cannot start a routine on 'sleeper' (RoutineHost): its object is inactive"}));
}

TEST_F(RoutineTest, AnEscapingExceptionIsLoggedWithTheHostsNamesAndEndsTheRoutine) {
  engine::LogCapture capture;
  RoutineHost& host = MakeHost("lamp");
  auto throwing = [](Journal* j) -> Routine {
    j->push_back("before");
    co_yield nullptr;
    throw std::runtime_error("boom");
  };
  auto outer = [](Journal* j, Routine inner) -> Routine {
    // Hands the nested routine over by move, so the runner takes it from this frame's parameter.
    co_yield std::move(inner);
    j->push_back("outer went on");
  };
  RoutineHandle named = host.StartRoutine("Blink", throwing(&journal));
  // The exception arises in the nested routine and ends the outer one too, so "outer went on" is
  // never noted. It is logged once, and since the start gave no name the message says "routine".
  RoutineHandle nested = host.StartRoutine(outer(&journal, throwing(&journal)));
  RoutineHandle healthy = host.StartRoutine(Forever(&journal));
  Frames(1);
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error),
            (Journal{"Exception in RoutineHost.Blink on 'lamp': boom",
                     "Exception in RoutineHost.routine on 'lamp': boom"}));
  EXPECT_FALSE(named.Running());
  EXPECT_FALSE(nested.Running());
  // An exception ends only the routine it escaped from; the others on the same host are still
  // stepped in that frame.
  EXPECT_TRUE(healthy.Running());
  Frames(2);
  // One "before" from each of the two throwing routines. The extra frames show that neither is
  // resumed after its exception.
  EXPECT_EQ(journal, (Journal{"before", "before"}));
}

TEST_F(RoutineTest, HandlesEndWithTheApplication) {
  RoutineHost& host = MakeHost();
  RoutineHandle handle = host.StartRoutine(Forever(&journal));
  // Destroys the application while the routine is suspended. The handle outlives it and must still
  // give an answer.
  app.reset();
  EXPECT_FALSE(handle.Running());
  EXPECT_EQ(journal, (Journal{"locals destroyed"}));
}

// --- the frame ---------------------------------------------------------------------------------

/// Notes OnFrame; its routine notes each resume; a tween notes each update.
class FrameOrderProbe : public engine::Component {
 public:
  Journal* journal = nullptr;

 protected:
  // Runs once per frame and marks the point against which the other two notes are ordered.
  void OnFrame() override { journal->push_back("frame"); }
};

TEST_F(RoutineTest, RoutinesResumeAfterOnFrameAndBeforeTweens) {
  FrameOrderProbe& probe = GameObject::Create("probe").AddComponent<FrameOrderProbe>();
  probe.journal = &journal;
  // This runs to its first yield before any frame, so the first "routine" note already belongs to
  // frame one.
  probe.StartRoutine([](Journal* j) -> Routine {
    for (;;) {
      co_yield nullptr;
      j->push_back("routine");
    }
  }(&journal));
  // The tween's value is thrown away; only its update callback matters, as a mark of when tweens
  // run.
  engine::Tweens::To([] { return 0.0f; }, [](float) {}, 1, 10).OnUpdate([this] { journal.push_back("tween"); });
  Frames(2);
  EXPECT_EQ(journal, (Journal{"frame", "routine", "tween", "frame", "routine", "tween"}));
}

}  // namespace
