/*
 * Drives the animator state machine through whole application frames and reads back what it did. A
 * fixture writes a JSON controller, starts the app and builds a small model with an Animator; a
 * test then sets triggers or integers, advances time with Step and checks the current state, its
 * normalized time or the placed body parts. Parameters only lead to a transition once a frame
 * runs, so the number of frames between setting and reading is part of what is tested. A step
 * lasts 1/60 s at normal time scale, and the expected numbers are built on that. The last tests
 * load broken controllers and compare the error text.
 */
#include <gtest/gtest.h>

#include "engine/AnimationClips.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::GameObject;

// Idle loops (1 s), Walk loops (0.5 s), Bounce plays once (0.5 s) and returns to Idle, Hold
// plays once (0.5 s) and stays. Run is reachable from Walk only; Sit needs Mood == 2.
constexpr const char* kController = R"({
  "parameters": [
    {"name": "Walk", "type": "trigger"}, {"name": "Bounce", "type": "trigger"},
    {"name": "Hold", "type": "trigger"}, {"name": "Run", "type": "trigger"},
    {"name": "Spin", "type": "trigger"}, {"name": "Mood", "type": "int", "default": 5}
  ],
  "layers": [{
    "name": "Base", "default": "Idle",
    "states": [
      {"name": "Idle", "clip": "Rest", "length": 1, "loop": true},
      {"name": "Walk", "clip": "Rest", "length": 0.5, "loop": true},
      {"name": "Bounce", "clip": "Rest", "length": 0.5},
      {"name": "Hold", "clip": "Rest", "length": 0.5},
      {"name": "Run", "clip": "Rest", "length": 0.25, "loop": true},
      {"name": "Spin", "clip": "Rest", "length": 2, "loop": true},
      {"name": "Sit", "clip": "Rest", "length": 1, "loop": true}
    ],
    "transitions": [
      {"from": "*", "to": "Walk", "trigger": "Walk"},
      {"from": "*", "to": "Bounce", "trigger": "Bounce"},
      {"from": "*", "to": "Hold", "trigger": "Hold"},
      {"from": "*", "to": "Spin", "trigger": "Spin"},
      {"from": "Walk", "to": "Run", "trigger": "Run"},
      {"from": "Bounce", "to": "Idle", "atEnd": true},
      {"from": "Idle", "to": "Sit", "conditions": [{"parameter": "Mood", "mode": "Equals", "value": 2}]},
      {"from": "Sit", "to": "Idle", "conditions": [{"parameter": "Mood", "mode": "NotEquals", "value": 2}]}
    ]
  }]
})";

// Starts the app with the small controller on disk and lets a test build as many independent
// models as it needs. Animators made from the same file keep their own parameters and clocks,
// which the tests with two animators or a loop rely on.
class AnimatorTest : public herd::test::AppTest {
 protected:
  // The controller file is in place before the app starts. AnimatorPoseTest writes its own file
  // before calling this method, so the base SetUp must leave files already written in the content
  // folder alone.
  void SetUp() override {
    AppTest::SetUp();
    content.Write("animators/test.json", kController);
    StartApp();
  }

  /// A model with a Body (at rest 0.5 up, turned 90 degrees) and optionally a Head.
  Animator& MakeAnimator(const std::string& controller = "animators/test.json", bool withHead = true) {
    // The parts are created and placed before the Animator is added and given its controller, so
    // the rest values are already set whenever the Animator looks for its parts. Setting them
    // afterwards could make a moved pose count as the rest pose.
    GameObject& model = GameObject::Create("Model");
    GameObject& body = GameObject::Create("Body", &model.transform());
    // The rest pose is deliberately not zero: a clip that replaced the position instead of adding
    // to it would show. With a lift of 0.25 the Body must end at 0.75, not 0.25.
    body.transform().LocalPosition({0, 0.5f, 0});
    body.transform().LocalEulerAngles({0, 90, 0});
    if (withHead) GameObject::Create("Head", &body.transform());
    Animator& animator = model.AddComponent<Animator>();
    animator.Controller(AnimatorController::Load(controller));
    return animator;
  }

  // The std::string return type makes EXPECT_EQ against a literal compare characters, not
  // pointers. Layer 0 is the only layer the controllers written in these tests have.
  static std::string State(const Animator& a) { return a.CurrentState(0).name; }
  static float Normalized(const Animator& a) { return a.CurrentState(0).normalizedTime; }
};

// No frame runs here: the default state and the parameter defaults must be readable as soon as the
// controller is assigned. With one layer, index 1 is the first one out of range, and it must throw
// instead of returning an empty state.
TEST_F(AnimatorTest, StartsInTheDefaultStateWithParametersAtTheirDefaults) {
  Animator& a = MakeAnimator();
  EXPECT_EQ(State(a), "Idle");
  EXPECT_FLOAT_EQ(Normalized(a), 0);
  EXPECT_EQ(a.GetInteger("Mood"), 5);
  EXPECT_EQ(a.LayerCount(), 1);
  EXPECT_THROW(a.CurrentState(1), std::out_of_range);
}

// Pins down the clock: the frame that takes a trigger leaves the new state at 0, and a later frame
// adds 1/60 s divided by the state's length. Walk after 45 more frames is at 0.75 s / 0.5 s = 1.5,
// so the value is neither wrapped for a looping state nor clamped for one that plays once.
TEST_F(AnimatorTest, NormalizedTimeCountsPlaysAndKeepsGrowing) {
  struct Case {
    const char* trigger;
    int frames;          // after the frame that takes the trigger
    float normalized;    // frames / 60 / length
  };
  const Case cases[] = {
      {"Hold", 29, 29 / 60.0f / 0.5f},  // non-looping, just before its end
      {"Hold", 31, 31 / 60.0f / 0.5f},  // non-looping, past one play: above 1 and still there
      {"Hold", 90, 90 / 60.0f / 0.5f},  // keeps growing after the end
      {"Walk", 45, 45 / 60.0f / 0.5f},  // looping: one and a half plays
      {"Spin", 150, 150 / 60.0f / 2},   // looping, long state
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.trigger) + " after " + std::to_string(c.frames) + " frames");
    // A new model for each row keeps the state reached by the row before out of the result. The
    // earlier models stay in the scene and go on running beside it.
    Animator& a = MakeAnimator();
    a.SetTrigger(c.trigger);
    Step();
    // ASSERT ends the whole test here, since the times checked below mean nothing in a wrong
    // state.
    ASSERT_EQ(State(a), c.trigger);
    EXPECT_FLOAT_EQ(Normalized(a), 0);
    Step(c.frames);
    EXPECT_EQ(State(a), c.trigger);
    EXPECT_NEAR(Normalized(a), c.normalized, 1e-4);
  }
}

// Brackets the end of one play from both sides without relying on the exact boundary.
TEST_F(AnimatorTest, NonLoopingStatePassesOneAfterOnePlay) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Hold");
  Step();
  // 29 frames give 29 / 30 = 0.967 and two more give 31 / 30 = 1.033. Frame 30 is stepped over on
  // purpose: thirty added float steps may land on either side of 1.
  Step(29);
  EXPECT_LT(Normalized(a), 1);
  Step(2);
  EXPECT_GT(Normalized(a), 1);
  EXPECT_FALSE(a.CurrentState(0).loop);
  EXPECT_FLOAT_EQ(a.CurrentState(0).length, 0.5f);
}

// Covers a "*" transition from four different starting states. Setting the trigger only marks it
// as pending; the next frame makes the transition and clears the mark, so a test that reads the
// state before stepping still sees the old one.
TEST_F(AnimatorTest, TriggerFromAnyStateTakesEffectAtTheNextFrame) {
  for (const char* from : {"Idle", "Walk", "Hold", "Spin"}) {
    SCOPED_TRACE(from);
    Animator& a = MakeAnimator();
    // Idle is the default state and has no trigger of its own, so a new animator is already there.
    // Setting a trigger called "Idle" would only log a warning.
    if (std::string(from) != "Idle") {
      a.SetTrigger(from);
      // One frame takes the trigger and two let the clock run, so Bounce interrupts a state that
      // is already playing. At 2/60 s none of these states is near its end.
      Step(3);
      ASSERT_EQ(State(a), from);
    }
    a.SetTrigger("Bounce");
    EXPECT_EQ(State(a), from);  // not before the animator's next frame
    EXPECT_TRUE(a.GetTrigger("Bounce"));
    Step();
    EXPECT_EQ(State(a), "Bounce");
    EXPECT_FALSE(a.GetTrigger("Bounce"));  // used up
  }
}

// "*" includes the target state itself, so its own trigger starts it over instead of being
// ignored.
TEST_F(AnimatorTest, TriggerOfTheCurrentStateRestartsIt) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Spin");
  // The first of the 31 frames enters Spin, leaving 30 that count: 0.5 s of a 2 s state is 0.25. A
  // clock well away from 0 is needed for the restart to be visible.
  Step(31);
  ASSERT_NEAR(Normalized(a), 30 / 60.0f / 2, 1e-4);
  a.SetTrigger("Spin");
  Step();
  EXPECT_EQ(State(a), "Spin");
  EXPECT_FLOAT_EQ(Normalized(a), 0);
}

// A trigger that no transition from the current state can use stays pending over any number of
// frames and is not dropped at the end of the frame in which it was set.
TEST_F(AnimatorTest, TriggerOfAStateBoundTransitionWaitsUntilThatStateIsCurrent) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Run");
  Step(5);
  EXPECT_EQ(State(a), "Idle");
  EXPECT_TRUE(a.GetTrigger("Run"));  // kept until a transition uses it
  a.SetTrigger("Walk");
  // Both Walk and Run are pending in this frame, yet the state must be Walk afterwards: the layer
  // makes one transition in the frame and leaves Run for the next, although Walk to Run is
  // possible from the moment Walk is entered.
  Step();
  EXPECT_EQ(State(a), "Walk");
  Step();
  EXPECT_EQ(State(a), "Run");
  EXPECT_FALSE(a.GetTrigger("Run"));
}

// A trigger is spent only in the frame a transition uses it: one used before and set again
// waits, however many other triggers are used meanwhile.
TEST_F(AnimatorTest, ATriggerSetAgainAfterItsUseWaitsThroughOtherTriggersUses) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Walk");
  Step();
  a.SetTrigger("Run");
  Step();
  ASSERT_EQ(State(a), "Run");
  a.SetTrigger("Run");  // nothing leads from Run to Run: it waits
  a.SetTrigger("Bounce");
  // Bounce can be used from Run and Run cannot, so this frame must clear Bounce alone. An
  // implementation that cleared pending triggers together, or remembered Run as already used,
  // would fail the check on GetTrigger below.
  Step();
  EXPECT_EQ(State(a), "Bounce");
  EXPECT_TRUE(a.GetTrigger("Run"));
  a.SetTrigger("Walk");
  // The first frame goes from Bounce to Walk; the second uses the Run trigger that has been
  // waiting since before Bounce.
  Step(2);
  EXPECT_EQ(State(a), "Run");
  EXPECT_FALSE(a.GetTrigger("Run"));
}

// The reset comes before any frame has seen the trigger, so it leaves no trace. The second frame
// shows that the transition is not merely late.
TEST_F(AnimatorTest, ResetTriggerCancelsAPendingTrigger) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Walk");
  a.ResetTrigger("Walk");
  Step(2);
  EXPECT_EQ(State(a), "Idle");
}

// Traces an "atEnd" transition: Bounce lasts 0.5 s, which is 30 frames after the one that enters
// it. The time left over at the end belongs to the next state, otherwise a chain of short states
// would lose up to a frame at each change.
TEST_F(AnimatorTest, EndOfStateMovesOnAndCarriesTheTimePastTheEnd) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Bounce");
  Step();
  // 29/60 s is 0.483 s, just short of the end, so Bounce must still be current.
  Step(29);
  EXPECT_EQ(State(a), "Bounce");
  Step(2);  // 31 frames: 1/60 s past the end of the 0.5 s play
  EXPECT_EQ(State(a), "Idle");
  // Idle is 1 s long, so the 1/60 s carried over is also its normalized time. Without the carry
  // the value would be 0.
  EXPECT_NEAR(Normalized(a), 1 / 60.0f, 1e-4);
}

// Two models step through the same frames, one driven by name and one by id, so any difference
// between them comes from the lookup alone.
TEST_F(AnimatorTest, TriggersByIdAndByNameAreTheSame) {
  for (const char* name : {"Walk", "Bounce", "Hold", "Spin"}) {
    SCOPED_TRACE(name);
    Animator& byName = MakeAnimator();
    Animator& byId = MakeAnimator();
    byName.SetTrigger(name);
    byId.SetTrigger(Animator::ParameterId(name));
    // One frame to enter the state and nine to play it make 0.15 s, well inside the 0.5 s of
    // Bounce, which would otherwise have returned to Idle.
    Step(10);
    EXPECT_EQ(State(byName), name);
    EXPECT_EQ(State(byId), State(byName));
    EXPECT_FLOAT_EQ(Normalized(byId), Normalized(byName));
  }
}

// The ids are fixed by the hash algorithm and not by the order of declaration, so an id computed
// without a controller fits any controller that has the name.
TEST_F(AnimatorTest, ParameterIdIsThe32BitFnv1aOfTheName) {
  // Published FNV-1a test vectors.
  EXPECT_EQ(uint32_t(Animator::ParameterId("")), 0x811C9DC5u);
  // Compared as unsigned because this value and the next have their top bit set and would be
  // negative in a signed 32-bit integer. FNV-1a takes the exclusive or with the byte first and
  // multiplies second; swapping the two steps gives other numbers.
  EXPECT_EQ(uint32_t(Animator::ParameterId("a")), 0xE40C292Cu);
  EXPECT_EQ(uint32_t(Animator::ParameterId("foobar")), 0xBF9CF968u);
}

// Integer conditions are looked at in each frame without anything being used up: Mood keeps its
// value after it has caused a transition.
TEST_F(AnimatorTest, IntegerConditionsDriveTransitionsWithoutTriggers) {
  Animator& a = MakeAnimator();
  // 1 differs from the default 5 and from the wanted 2, so a change of value alone must not cause
  // a transition.
  a.SetInteger("Mood", 1);
  Step(2);
  EXPECT_EQ(State(a), "Idle");
  a.SetInteger(Animator::ParameterId("Mood"), 2);
  // The new value can be read at once, before the frame that acts on it. Name and id reach the
  // same parameter: it is set here by id and further down by name.
  EXPECT_EQ(a.GetInteger(Animator::ParameterId("Mood")), 2);
  Step();
  EXPECT_EQ(State(a), "Sit");
  Step(5);
  EXPECT_EQ(State(a), "Sit");  // a state-bound condition does not restart its target
  EXPECT_NEAR(Normalized(a), 5 / 60.0f, 1e-4);
  // 3 satisfies NotEquals 2, the condition on the way from Sit to Idle. Idle's own condition then
  // fails, so the two transitions do not alternate.
  a.SetInteger("Mood", 3);
  Step();
  EXPECT_EQ(State(a), "Idle");
}

// A parameter of the wrong type is treated like a missing one. The calls neither throw nor
// convert: if the integer written to "Walk" had set that trigger, Idle would have been left.
TEST_F(AnimatorTest, UnknownParametersWarnAndChangeNothing) {
  Animator& a = MakeAnimator();
  // Capturing begins after the animator has been made, so the list compared below holds what the
  // three calls and the two frames logged.
  engine::LogCapture log;
  a.SetTrigger("Jump");
  a.SetTrigger("Mood");  // an integer, not a trigger
  a.SetInteger("Walk", 3);
  Step(2);
  EXPECT_EQ(State(a), "Idle");
  // The whole list is compared, which also fixes the order, one warning for each call, and silence
  // from the frames that follow.
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
            (std::vector<std::string>{
                "Animator on 'Model': no trigger parameter 'Jump' in animators/test.json",
                "Animator on 'Model': no trigger parameter 'Mood' in animators/test.json",
                "Animator on 'Model': no integer parameter 'Walk' in animators/test.json"}));
}

// Both animators enter Spin in the same frame. The fast one then plays 2 x 0.5 s of a 2 s state
// and reaches 0.5, while the disabled one keeps its state readable with the clock at 0.
TEST_F(AnimatorTest, SpeedScalesTimeAndADisabledAnimatorStandsStill) {
  Animator& fast = MakeAnimator();
  Animator& off = MakeAnimator();
  fast.speed = 2;
  fast.SetTrigger("Spin");
  off.SetTrigger("Spin");
  Step();
  // Disabled only after the trigger has been taken; before that frame it would have stayed in Idle
  // and the check for Spin would fail.
  off.Enabled(false);
  Step(30);
  EXPECT_NEAR(Normalized(fast), 2 * 30 / 60.0f / 2, 1e-4);
  EXPECT_EQ(State(off), "Spin");
  EXPECT_FLOAT_EQ(Normalized(off), 0);
}

TEST_F(AnimatorTest, TimeScaleSlowsTheAnimator) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Spin");
  Step();
  // Set after the frame that takes the trigger, so it affects exactly the 60 counted frames: 60/60
  // s x 0.5 is 0.5 s, a quarter of Spin's 2 s.
  engine::Time::TimeScale(0.5f);
  Step(60);
  // The scale belongs to engine::Time and not to this animator, so it is put back before the test
  // ends.
  engine::Time::TimeScale(1);
  EXPECT_NEAR(Normalized(a), 0.5f * 60 / 60.0f / 2, 1e-4);
}

// Adds a clip whose pose can be read backwards: the height of the Body above its rest position is
// the phase the animator passed in.
class AnimatorPoseTest : public AnimatorTest {
 protected:
  // The clip is registered before any controller that names it is loaded, because loading refuses
  // a clip name it does not know. This runs again for each test, so when tests share a process
  // Register has to accept a name it already holds.
  void SetUp() override {
    // A clip whose pose is its phase: Body rises by the phase and turns by 90 x phase degrees.
    engine::AnimationClips::Register("Test Lift", [](float phase, float weight, engine::Pose& pose) {
      pose.Add(engine::ModelPart::Body, weight, {0, phase, 0}, {0, 90 * phase, 0});
      // The Head is only scaled, and the factor is 1 + phase, so phase 0 leaves it at its rest
      // size. Together the two calls cover offset, turn and scale.
      pose.Add(engine::ModelPart::Head, weight, {0, 0, 0}, {0, 0, 0}, glm::vec3(1 + phase));
    });
    // Lift and Loop play the same clip with the same length and differ only in "loop", so any
    // difference in their poses comes from how the phase is derived from the normalized time.
    content.Write("animators/lift.json", R"({
      "parameters": [{"name": "Lift", "type": "trigger"}, {"name": "Loop", "type": "trigger"}],
      "layers": [{"default": "Still",
        "states": [{"name": "Still", "clip": "Rest", "length": 1, "loop": true},
                   {"name": "Lift", "clip": "Test Lift", "length": 1},
                   {"name": "Loop", "clip": "Test Lift", "length": 1, "loop": true}],
        "transitions": [{"from": "*", "to": "Lift", "trigger": "Lift"},
                        {"from": "*", "to": "Loop", "trigger": "Loop"}]}]})");
    AnimatorTest::SetUp();
  }
  static glm::vec3 Euler(const engine::Transform& t) { return t.LocalEulerAngles(); }
};

// Clips receive a phase from 0 to 1, not the growing normalized time. The values they add are
// applied on top of the rest pose of the part.
TEST_F(AnimatorPoseTest, ClipsPosePartsRelativeToTheirRestPose) {
  struct Case {
    const char* trigger;
    int frames;   // after the trigger frame
    float phase;  // clamped (once) or wrapped (loop) normalized time
  };
  // 15 frames of the 1 s state give 0.25, so the Body is at 0.75 and turned 112.5 degrees. 90
  // frames give 1.5, clamped to 1 for Lift. 75 frames give 1.25, which wraps to 0.25 for Loop.
  const Case cases[] = {{"Lift", 15, 0.25f}, {"Lift", 90, 1.0f}, {"Loop", 75, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.trigger) + " " + std::to_string(c.frames));
    Animator& a = MakeAnimator("animators/lift.json");
    a.SetTrigger(c.trigger);
    Step(1 + c.frames);
    const engine::Transform& body = *a.transform().Find("Body");
    const engine::Transform& head = *a.transform().Find("Body/Head");
    EXPECT_NEAR(body.LocalPosition().y, 0.5f + c.phase, 1e-3);
    EXPECT_NEAR(Euler(body).y, 90 + 90 * c.phase, 1e-2);  // after the rest turn of 90
    EXPECT_NEAR(head.LocalScale().x, 1 + c.phase, 1e-3);
  }
}

// The pose must be rebuilt from the rest pose in a new frame. If offsets were added to where the
// part stood before, the lift left by the first state would remain.
TEST_F(AnimatorPoseTest, BackInARestingStateThePartsReturnToRest) {
  Animator& a = MakeAnimator("animators/lift.json");
  a.SetTrigger("Lift");
  // 19 counted frames raise the Body by 19/60, about 0.317, so there is a real displacement to
  // undo.
  Step(20);
  a.SetTrigger("Loop");
  Step();  // Loop at phase 0 poses nothing
  const engine::Transform& body = *a.transform().Find("Body");
  EXPECT_NEAR(body.LocalPosition().y, 0.5f, 1e-5);
  EXPECT_NEAR(Euler(body).y, 90, 1e-3);
}

// The clip still adds values for the Head here. They must be ignored for a model without one, and
// the Body must be posed as usual.
TEST_F(AnimatorPoseTest, MissingPartsAreSkipped) {
  Animator& a = MakeAnimator("animators/lift.json", /*withHead=*/false);
  EXPECT_TRUE(a.HasPart(engine::ModelPart::Body));
  EXPECT_FALSE(a.HasPart(engine::ModelPart::Head));
  EXPECT_FALSE(a.HasPart(engine::ModelPart::Tail));
  a.SetTrigger("Lift");
  // One frame takes the trigger and 30 play, so the phase is 0.5 and the Body stands at 0.5 + 0.5
  // = 1.
  Step(31);
  EXPECT_NEAR(a.transform().Find("Body")->LocalPosition().y, 0.5f + 0.5f, 1e-3);
}

// Checks the convention of the shipped controller that a trigger, the state it leads to and the
// clip of that state share one name.
TEST_F(AnimatorTest, ShippedAnimalControllerServesEveryAnimalTrigger) {
  // SetUp has already started an app on the test content. It is destroyed first, so the app with
  // the shipped content does not start while the old one is alive.
  app.reset();
  StartApp(/*shippedContent=*/true);
  auto controller = AnimatorController::Load("animators/animal.json");
  const char* triggers[] = {"Fly", "Walk", "Run", "Peck", "Idle A", "Idle B", "Idle C", "Bounce", "Spin"};
  for (const char* trigger : triggers) {
    SCOPED_TRACE(trigger);
    int p = controller->FindParameter(trigger);
    // A name that is not found gives a negative index. Stopping here protects the cast below,
    // where -1 would become a huge index into the parameters.
    ASSERT_GE(p, 0);
    EXPECT_EQ(controller->Parameters()[size_t(p)].type, engine::AnimatorParameterType::Trigger);
    Animator& a = MakeAnimator("animators/animal.json");
    a.SetTrigger(trigger);
    Step();
    EXPECT_EQ(State(a), trigger);
    EXPECT_EQ(controller->Layers()[0].states[size_t(controller->FindState(0, trigger))].clipName, trigger);
  }
}

// Works with whatever lengths the shipped file gives, so changing a length there does not break
// the test; removing a way back to Idle does.
TEST_F(AnimatorTest, ShippedAnimalControllerReturnsToIdleAfterOneShotStates) {
  app.reset();
  StartApp(/*shippedContent=*/true);
  for (const char* once : {"Idle A", "Idle B", "Idle C", "Bounce"}) {
    SCOPED_TRACE(once);
    Animator& a = MakeAnimator("animators/animal.json");
    a.SetTrigger(once);
    Step();
    // Read after the frame that takes the trigger; one frame earlier it would be the length of the
    // default state.
    const float length = a.CurrentState(0).length;
    // int() cuts off a partial frame, and the two extra frames make up for that and pass the end.
    // A length of 0.51 s is 30.6 frames: 30 + 2 = 32 is beyond it.
    Step(int(length * 60) + 2);
    EXPECT_EQ(State(a), "Idle");
  }
}

// The path in the "controller" field becomes a loaded controller while the template is
// instantiated, so a trigger can be set right away.
TEST_F(AnimatorTest, ControllerFieldLoadsFromATemplate) {
  content.Write("templates/sheep.json", R"({"name": "Sheep", "components": [
      {"type": "Animator", "fields": {"controller": "animators/test.json", "speed": 2}}]})");
  GameObject& sheep = engine::Content::Instantiate("templates/sheep.json");
  Animator* a = sheep.GetComponent<Animator>();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->Controller(), nullptr);
  a->SetTrigger("Walk");
  // 15 counted frames at speed 2 play 0.5 s, one full Walk, so the expected time is 1. Walk loops
  // and has no "atEnd" transition, so it stays current.
  Step(16);
  EXPECT_EQ(State(*a), "Walk");
  EXPECT_NEAR(Normalized(*a), 2 * 15 / 60.0f / 0.5f, 1e-4);
}

// The error must surface when the template is read, before any object is made from it. The message
// joins two places: the field in the template that names the controller, then the spot inside the
// controller file.
TEST_F(AnimatorTest, BrokenControllerNamedByATemplateIsRefusedWhereItIsNamed) {
  content.Write("animators/bad.json", R"({"layers": []})");
  content.Write("templates/goat.json", R"({"name": "Goat", "components": [
      {"type": "Animator", "fields": {"controller": "animators/bad.json"}}]})");
  try {
    engine::Content::Template("templates/goat.json");
    FAIL() << "no error";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()),
              "templates/goat.json: $.components[0].fields.controller: cannot load animator controller: "
              "animators/bad.json: $.layers: expected a non-empty array of layers, got []");
  }
}

// Writes one broken controller after another and compares the start of the error: file name, JSON
// path of the faulty value, then the reason.
TEST_F(AnimatorTest, BrokenControllersGiveOneLineNamingFileAndPlace) {
  const std::string state = R"({"name": "Idle", "clip": "Rest", "length": 1})";
  // Wraps the given states and transitions in an otherwise valid controller with a trigger "Go"
  // and an integer "N", so a row holds only the part that is wrong. The layer has no name, which
  // is why these messages call it 'Layer 0'.
  auto layer = [&](const std::string& states, const std::string& transitions) {
    return R"({"parameters": [{"name": "Go", "type": "trigger"}, {"name": "N", "type": "int"}], "layers": [{"states": [)" +
           states + R"(], "transitions": [)" + transitions + "]}]}";
  };
  struct Case {
    std::string text;
    std::string error;
  };
  // Some rows contain more than one fault and so fix the order of the checks. Parameters come
  // before layers: a bad parameter is reported although "layers" is empty. Within a layer, unknown
  // keys, name and weight come before the states, so {"weight": 1.5} is refused for its weight and
  // not for its missing states.
  const Case cases[] = {
      {R"({"layers": [{"states": [{"name": "Idle", "clip": "Moonwalk", "length": 1}]}]})",
       "$.layers[0].states[0].clip: unknown clip 'Moonwalk' (expected one of "},
      {R"({"layers": [{"states": [{"name": "Idle", "clip": "Rest"}]}]})",
       "$.layers[0].states[0].length: missing \"length\""},
      {R"({"layers": [{"states": [{"name": "Idle", "clip": "Rest", "length": 0}]}]})",
       "$.layers[0].states[0].length: expected a length above 0 seconds"},
      {R"({"layers": [{"states": [{"name": "Idle", "clip": "Rest", "length": 1, "looping": true}]}]})",
       "$.layers[0].states[0].looping: unknown key 'looping' (expected clip, length, loop, name, speed)"},
      {layer(state + "," + state, ""), "$.layers[0].states[1].name: state 'Idle' is declared twice in this layer"},
      {layer(state, R"({"from": "*", "to": "Run", "trigger": "Go"})"),
       "$.layers[0].transitions[0].to: no state 'Run' in layer 'Layer 0'"},
      {layer(state, R"({"from": "*", "to": "Idle", "trigger": "Jump"})"),
       "$.layers[0].transitions[0].trigger: no trigger parameter 'Jump'"},
      {layer(state, R"({"from": "*", "to": "Idle", "trigger": "N"})"),
       "$.layers[0].transitions[0].trigger: no trigger parameter 'N'"},
      {layer(state, R"({"from": "*", "to": "Idle", "atEnd": true})"),
       "$.layers[0].transitions[0].atEnd: a transition from any state cannot wait for the end of a state"},
      {layer(state, R"({"from": "Idle", "to": "Idle"})"),
       "$.layers[0].transitions[0]: a transition needs a \"trigger\", \"atEnd\": true or \"conditions\""},
      {layer(state, R"({"from": "Idle", "to": "Idle", "conditions": [{"parameter": "N", "mode": "Above", "value": 1}]})"),
       "$.layers[0].transitions[0].conditions[0].mode: expected one of \"Equals\", \"NotEquals\", \"Greater\", "
       "\"Less\", got \"Above\""},
      {R"({"parameters": [{"name": "Go", "type": "bool"}], "layers": []})",
       "$.parameters[0].type: expected \"trigger\" or \"int\", got \"bool\""},
      {R"({"parameters": [{"name": "Go", "type": "trigger"}, {"name": "Go", "type": "int"}], "layers": []})",
       "$.parameters[1].name: parameter 'Go' is declared twice"},
      // The controller object and its parameters.
      {"[]", "$: expected a controller object {\"parameters\", \"layers\"}, got []"},
      {R"({"layers": [{"states": [{"name": "Idle", "clip": "Rest", "length": 1}]}], "states": []})",
       "$.states: unknown key 'states' (expected layers, parameters)"},
      {R"({"parameters": []})", "$.layers: missing \"layers\""},
      {R"({"parameters": {}, "layers": []})", "$.parameters: expected an array of parameters, got {}"},
      {R"({"parameters": ["Go"], "layers": []})", "$.parameters[0]: expected a parameter {\"name\", \"type\"}, got \"Go\""},
      {R"({"parameters": [{"name": "Go", "type": "int", "value": 1}], "layers": []})",
       "$.parameters[0].value: unknown key 'value' (expected default, name, type)"},
      {R"({"parameters": [{"type": "int"}], "layers": []})", "$.parameters[0].name: missing \"name\""},
      {R"({"parameters": [{"name": 3, "type": "int"}], "layers": []})", "$.parameters[0].name: expected a string, got 3"},
      {R"({"parameters": [{"name": "", "type": "int"}], "layers": []})", "$.parameters[0].name: expected a non-empty name"},
      {R"({"parameters": [{"name": "Go"}], "layers": []})", "$.parameters[0].type: missing \"type\""},
      {R"({"parameters": [{"name": "Go", "type": "trigger", "default": 1}], "layers": []})",
       "$.parameters[0].default: a trigger has no default value"},
      {R"({"parameters": [{"name": "N", "type": "int", "default": "x"}], "layers": []})",
       "$.parameters[0].default: expected an integer, got \"x\""},
      // Layers.
      {R"({"layers": {}})", "$.layers: expected a non-empty array of layers, got {}"},
      {R"({"layers": [1]})", "$.layers[0]: expected a layer {\"name\", \"states\", \"transitions\"}, got 1"},
      {R"({"layers": [{"states": [], "blend": 1}]})",
       "$.layers[0].blend: unknown key 'blend' (expected default, name, states, transitions, weight)"},
      {R"({"layers": [{"name": ""}]})", "$.layers[0].name: expected a non-empty name"},
      {R"({"layers": [{"weight": "full"}]})", "$.layers[0].weight: expected a number, got \"full\""},
      {R"({"layers": [{"weight": 1.5}]})", "$.layers[0].weight: expected a weight from 0 to 1"},
      {R"({"layers": [{}]})", "$.layers[0].states: missing \"states\""},
      {R"({"layers": [{"states": []}]})", "$.layers[0].states: expected a non-empty array of states, got []"},
      {R"({"layers": [{"default": 1, "states": [{"name": "Idle", "clip": "Rest", "length": 1}]}]})",
       "$.layers[0].default: expected a string, got 1"},
      {R"({"layers": [{"default": "Run", "states": [{"name": "Idle", "clip": "Rest", "length": 1}]}]})",
       "$.layers[0].default: no state 'Run' in layer 'Layer 0'"},
      {R"({"layers": [{"name": "Base", "default": "Run", "states": [{"name": "Idle", "clip": "Rest", "length": 1}]}]})",
       "$.layers[0].default: no state 'Run' in layer 'Base'"},
      // States.
      {R"({"layers": [{"states": ["Idle"]}]})",
       "$.layers[0].states[0]: expected a state {\"name\", \"clip\", \"length\"}, got \"Idle\""},
      {R"({"layers": [{"states": [{"clip": "Rest", "length": 1}]}]})", "$.layers[0].states[0].name: missing \"name\""},
      {R"({"layers": [{"states": [{"name": "*", "clip": "Rest", "length": 1}]}]})",
       "$.layers[0].states[0].name: \"*\" is reserved for transitions from any state"},
      {R"({"layers": [{"states": [{"name": "Moonwalk", "length": 1}]}]})",
       "$.layers[0].states[0].name: unknown clip 'Moonwalk' (expected one of "},
      {R"({"layers": [{"states": [{"name": "Idle", "clip": "", "length": 1}]}]})",
       "$.layers[0].states[0].clip: expected a non-empty name"},
      {R"({"layers": [{"states": [{"name": "Idle", "clip": "Rest", "length": "long"}]}]})",
       "$.layers[0].states[0].length: expected a number, got \"long\""},
      {R"({"layers": [{"states": [{"name": "Idle", "clip": "Rest", "length": 1, "loop": 1}]}]})",
       "$.layers[0].states[0].loop: expected a boolean, got 1"},
      {R"({"layers": [{"states": [{"name": "Idle", "clip": "Rest", "length": 1, "speed": 0}]}]})",
       "$.layers[0].states[0].speed: expected a speed above 0"},
      // Transitions and their conditions.
      {R"({"layers": [{"states": [{"name": "Idle", "clip": "Rest", "length": 1}], "transitions": {}}]})",
       "$.layers[0].transitions: expected an array of transitions, got {}"},
      {layer(state, "1"), "$.layers[0].transitions[0]: expected a transition {\"from\", \"to\", ...}, got 1"},
      {layer(state, R"({"from": "*", "to": "Idle", "trigger": "Go", "after": 1})"),
       "$.layers[0].transitions[0].after: unknown key 'after' (expected atEnd, conditions, from, to, trigger)"},
      {layer(state, R"({"to": "Idle", "trigger": "Go"})"), "$.layers[0].transitions[0].from: missing \"from\""},
      {layer(state, R"({"from": "Run", "to": "Idle", "trigger": "Go"})"),
       "$.layers[0].transitions[0].from: no state 'Run' in layer 'Layer 0'"},
      {layer(state, R"({"from": "*", "trigger": "Go"})"), "$.layers[0].transitions[0].to: missing \"to\""},
      {layer(state, R"({"from": "Idle", "to": "Idle", "atEnd": "yes"})"),
       "$.layers[0].transitions[0].atEnd: expected a boolean, got \"yes\""},
      {layer(state, R"({"from": "Idle", "to": "Idle", "conditions": {}})"),
       "$.layers[0].transitions[0].conditions: expected an array of conditions, got {}"},
      {layer(state, R"({"from": "Idle", "to": "Idle", "conditions": [2]})"),
       "$.layers[0].transitions[0].conditions[0]: expected a condition {\"parameter\", \"mode\", \"value\"}, got 2"},
      {layer(state, R"({"from": "Idle", "to": "Idle", "conditions": [{"parameter": "N", "mode": "Less", "value": 1, "or": 2}]})"),
       "$.layers[0].transitions[0].conditions[0].or: unknown key 'or' (expected mode, parameter, value)"},
      {layer(state, R"({"from": "Idle", "to": "Idle", "conditions": [{"mode": "Less", "value": 1}]})"),
       "$.layers[0].transitions[0].conditions[0].parameter: missing \"parameter\""},
      {layer(state, R"({"from": "Idle", "to": "Idle", "conditions": [{"parameter": "Go", "mode": "Less", "value": 1}]})"),
       "$.layers[0].transitions[0].conditions[0].parameter: no integer parameter 'Go'"},
      {layer(state, R"({"from": "Idle", "to": "Idle", "conditions": [{"parameter": "N", "value": 1}]})"),
       "$.layers[0].transitions[0].conditions[0].mode: missing \"mode\""},
      {layer(state, R"({"from": "Idle", "to": "Idle", "conditions": [{"parameter": "N", "mode": "Less"}]})"),
       "$.layers[0].transitions[0].conditions[0].value: missing \"value\""},
      {layer(state, R"({"from": "Idle", "to": "Idle", "conditions": [{"parameter": "N", "mode": "Less", "value": 0.5}]})"),
       "$.layers[0].transitions[0].conditions[0].value: expected an integer, got 0.5"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A separate file name for each row means no row can meet what an earlier one left under the
    // same path, and the name in the message identifies the row.
    const std::string file = "animators/broken" + std::to_string(n++) + ".json";
    content.Write(file, c.text);
    try {
      AnimatorController::Load(file);
      // ADD_FAILURE records the failure and lets the loop go on to the remaining rows, where FAIL
      // would leave the test.
      ADD_FAILURE() << "no error";
    } catch (const engine::ContentError& e) {
      // rfind with position 0 can only match at the very start, so this is a prefix test. The rows
      // for an unknown clip need it: their text stops before the list of known clips, which grows
      // with each clip registered.
      EXPECT_EQ(std::string(e.what()).rfind(file + ": " + c.error, 0), 0u) << e.what();
    }
  }
}

}  // namespace
