/*
 * Checks the animal states one by one: what each does on entry, how long it lasts and which state
 * follows. A test usually gives an animal its own tuning, forces a state, runs simulated time and
 * reads the state that came next. Random choices are made certain by tuning, with equal ends for a
 * time range or a chance of 0 or 1, or else are repeated over several rounds. Tests about normal
 * animals first put the killers in an end pose, since a hunt could otherwise kill the animal being
 * watched. Tuning comes before the state is entered, so that the new values are in place when its
 * routine begins.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animals/AnimalStateWalking.h"
#include "engine/Animator.h"
#include "engine/nav/NavAgent.h"
#include "support/PuzzleScene.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/EventManager.h"

namespace herd::test {
namespace {

class AnimalStatesTest : public PuzzleSceneTest {
 protected:
  // Every test starts on level 8 with the herd already landed, so no animal is still held back by
  // its fall.
  void SetUp() override {
    PuzzleSceneTest::SetUp();
    LoadLevel(8);
    StartPlayAndLand();
  }

  /// Gives the animal a tuning of its own.
  void Tune(AnimalBody& a, const std::function<void(AnimalSetting&)>& change) {
    // Works on a copy, so other animals using the same asset keep their values. The copy is made
    // from the current setting, so a second call builds on the first.
    auto tuned = std::make_shared<AnimalSetting>(*a.setting);
    change(*tuned);
    a.setting.asset = tuned;
  }

  /// Runs frames until `done` or `seconds` pass; returns the simulated seconds it took.
  float RunUntil(const std::function<bool()>& done, float seconds) {
    // Rounds to the nearest frame; a plain cast would lose one whenever the division comes out
    // just below a whole number.
    const int frames = static_cast<int>(seconds / kDt + 0.5f);
    // The condition is first tested after a step, so the shortest possible result is one frame and
    // not zero.
    for (int i = 1; i <= frames; ++i) {
      Step();
      if (done()) return i * kDt;
    }
    // Signals a timeout. Callers check a positive lower bound, which this value fails.
    return -1;
  }

  bool TriggerSet(AnimalBody& a, const char* name) {
    for (const auto& ani : a.anis)
      if (!ani->GetTrigger(name)) return false;
    // An animal without animators would pass the loop untested, so it counts as not set.
    return !a.anis.empty();
  }

  // Looks the animal up anew on each call, so a test that follows one animal through a change
  // should keep the reference.
  AnimalBody& Normal() { return *Normals().at(0); }
  /// Puts every killer in its end pose, so no normal animal gets eaten during a test.
  void CalmKillers() {
    for (AnimalBody* k : Killers()) k->CurrentState(AnimalType::Win);
  }
  AnimalBody& Killer() { return *Killers().at(0); }
};

TEST_F(AnimalStatesTest, AliveSwitchesTheAgentOffUntilItIsLeft) {
  AnimalBody& a = Normal();
  a.CurrentState(AnimalType::Alive);
  EXPECT_FALSE(a.agent->Enabled());
  a.CurrentState(AnimalType::Daze);
  EXPECT_TRUE(a.agent->Enabled());
}

TEST_F(AnimalStatesTest, HungerDecidesWhetherAnIdleNormalAnimalEats) {
  CalmKillers();
  struct Case {
    float hungry;
    AnimalType expected;
  };
  for (const Case& c : {Case{0.0f, AnimalType::Walking}, Case{1.0f, AnimalType::Eating}}) {
    SCOPED_TRACE(c.hungry);
    for (int round = 0; round < 6; ++round) {
      AnimalBody& a = Normal();
      Tune(a, [&](AnimalSetting& s) {
        // A chance of 0 or 1 leaves nothing to luck, and equal ends fix the idle time at 0.2
        // seconds, so looking after 0.25 seconds finds the state that follows.
        s.hungry = c.hungry;
        s.dazeTime = {0.2f, 0.2f};
      });
      a.CurrentState(AnimalType::Daze);
      RunFor(0.25f);
      EXPECT_EQ(a.CurrentState(), c.expected);
    }
  }
}

TEST_F(AnimalStatesTest, ANormalWalkEndsAtTheChangeAfterWalkTime) {
  CalmKillers();
  struct Case {
    int walkTime;
    // With walkTime 0 the walk ends at the first change, after 0.6 seconds; with 3 it ends at the
    // fourth, after 4 x 0.6 = 2.4 seconds. The upper bounds leave room for the extra frames.
    float minSeconds, maxSeconds;
  };
  // One change per 0.6 s plus at most two frames; the walk ends at change walkTime + 1.
  for (const Case& c : {Case{0, 0.6f, 0.7f}, Case{3, 2.4f, 2.65f}}) {
    SCOPED_TRACE(c.walkTime);
    AnimalBody& a = Normal();
    Tune(a, [&](AnimalSetting& s) { s.walkTime = c.walkTime; });
    a.CurrentState(AnimalType::Walking);
    const float took = RunUntil([&] { return a.CurrentState() != AnimalType::Walking; }, 4.0f);
    EXPECT_EQ(a.CurrentState(), AnimalType::Daze);
    EXPECT_GE(took, c.minSeconds);
    EXPECT_LE(took, c.maxSeconds);
  }
}

TEST_F(AnimalStatesTest, AKillerWalksTwoChangesWhateverWalkTimeSays) {
  AnimalBody& k = Killer();
  // A normal animal would need eight changes with this value, at least 4.8 seconds, which is
  // beyond the 3 second limit below.
  Tune(k, [](AnimalSetting& s) { s.walkTime = 7; });
  k.CurrentState(AnimalType::Walking);
  const float took = RunUntil([&] { return k.CurrentState() != AnimalType::Walking; }, 3.0f);
  // Two changes of 0.6 s (plus at most two frames each), then CheckHunting: with fewer than two
  // others hunting it hunts.
  EXPECT_EQ(k.CurrentState(), AnimalType::Hunting);
  EXPECT_GE(took, 1.2f - 1e-4f);
  // Two extra frames for each of the two changes, and one more for noticing the end.
  EXPECT_LE(took, 1.2f + 5 * kDt);
}

TEST_F(AnimalStatesTest, DazeWhileFallingFiresNothingAndWaitsForTheLanding) {
  CalmKillers();
  AnimalBody& a = Normal();
  // Set by hand before entering Daze, to imitate an animal that is still in the air.
  a.flying = true;
  // The landing may have left idle triggers set, and those would look as if this entry had fired
  // them.
  for (const auto& ani : a.anis)
    for (const char* t : {"Idle A", "Idle B", "Idle C"}) ani->ResetTrigger(t);
  a.CurrentState(AnimalType::Daze);
  EXPECT_FALSE(TriggerSet(a, "Idle A") || TriggerSet(a, "Idle B") || TriggerSet(a, "Idle C"));
  RunFor(5.0f);
  EXPECT_EQ(a.CurrentState(), AnimalType::Daze);
  a.flying = false;
}

TEST_F(AnimalStatesTest, LeavingDuringAWaitStopsTheRoutineAndReenteringKeepsOne) {
  CalmKillers();
  AnimalBody& a = Normal();
  Tune(a, [](AnimalSetting& s) {
    s.dazeTime = {1.0f, 1.0f};
    s.hungry = 0.0f;
  });
  a.CurrentState(AnimalType::Daze);
  RunFor(0.5f);
  a.CurrentState(AnimalType::Win);
  // The abandoned idle wait would have ended 0.5 seconds into this run and moved the animal out of
  // Win.
  RunFor(1.0f);
  EXPECT_EQ(a.CurrentState(), AnimalType::Win);

  a.CurrentState(AnimalType::Daze);
  RunFor(0.5f);
  a.CurrentState(AnimalType::Daze);  // the same state again: one fresh routine
  // Now 1.2 seconds after the first entry and 0.7 after the second. A surviving first routine
  // would have ended the idle at 1.0.
  RunFor(0.7f);
  EXPECT_EQ(a.CurrentState(), AnimalType::Daze);
  // Brings the second entry to 1.1 seconds, just past its own wait of 1.0.
  RunFor(0.4f);
  EXPECT_EQ(a.CurrentState(), AnimalType::Walking);
}

TEST_F(AnimalStatesTest, AnEatingKillerGoesToDazeOrWalkingNeverHunting) {
  AnimalBody& k = Killer();
  // The next state is drawn at random, so several meals are needed to give a wrong choice the
  // chance to appear.
  for (int round = 0; round < 12; ++round) {
    Tune(k, [](AnimalSetting& s) { s.eatTime = {0.2f, 0.2f}; });
    k.CurrentState(AnimalType::Eating);
    RunFor(0.2f + 2 * kDt);
    const AnimalType next = k.CurrentState();
    EXPECT_TRUE(next == AnimalType::Daze || next == AnimalType::Walking) << static_cast<int>(next);
  }
}

TEST_F(AnimalStatesTest, ClickBouncesAndAfterHalfASecondIdlesOrWalks) {
  CalmKillers();
  for (int round = 0; round < 8; ++round) {
    AnimalBody& a = Normal();
    a.CurrentState(AnimalType::Daze);
    Tap(a);
    EXPECT_EQ(a.CurrentState(), AnimalType::Click);
    EXPECT_TRUE(a.agent->IsStopped());
    // The two looks, at 0.45 and 0.55 seconds, enclose the half second that Click lasts.
    RunFor(0.45f);
    EXPECT_EQ(a.CurrentState(), AnimalType::Click);
    RunFor(0.1f);
    const AnimalType next = a.CurrentState();
    EXPECT_TRUE(next == AnimalType::Daze || next == AnimalType::Walking) << static_cast<int>(next);
  }
}

TEST_F(AnimalStatesTest, AHunterFindsANewVictimWithinAFifthOfASecond) {
  AnimalBody& k = Killer();
  k.CurrentState(AnimalType::Hunting);
  AnimalBody* first = k.target.Get();
  ASSERT_NE(first, nullptr);
  first->CurrentState(AnimalType::Dead);
  RunFor(0.2f + kDt);
  // Losing the victim replaces the target and does not end the hunt.
  ASSERT_EQ(k.CurrentState(), AnimalType::Hunting);
  ASSERT_TRUE(k.target);
  EXPECT_NE(k.target.Get(), first);
  EXPECT_FALSE(k.target->killer);
}

TEST_F(AnimalStatesTest, AChasedAnimalThatIsTappedStopsWhileTheHunterGoesOn) {
  AnimalBody& k = Killer();
  k.CurrentState(AnimalType::Hunting);
  AnimalBody& victim = *k.target;
  // Walking accepts taps, whereas the state the victim happened to be in might not.
  victim.CurrentState(AnimalType::Walking);
  Tap(victim);
  EXPECT_EQ(victim.CurrentState(), AnimalType::Click);
  EXPECT_TRUE(victim.agent->IsStopped());
  // Longer than the fifth of a second in which a hunter replaces a lost victim, yet shorter than
  // the bounce, so a tapped animal is shown to remain a valid target.
  RunFor(0.3f);
  EXPECT_EQ(k.CurrentState(), AnimalType::Hunting);
  EXPECT_EQ(k.target.Get(), &victim);
}

TEST_F(AnimalStatesTest, DeadReportsAtOnceAndHidesAfterItsShrink) {
  CalmKillers();
  AnimalBody& a = Normal();
  int reports = 0;
  engine::Ref<engine::Transform> reported;
  // The listener writes to locals of this test, so it must be removed before the test returns.
  const int id = Pelmor::EventManager::EnemyDeath.AddListener([&](const engine::Ref<engine::Transform>& t) {
    ++reports;
    reported = t;
  });
  a.CurrentState(AnimalType::Dead);
  // No frame has run since the state was set, so the report is made during entry and does not wait
  // for the shrink.
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(reported.Get(), &a.transform());
  EXPECT_FALSE(a.agent->Enabled());
  RunFor(0.25f);
  // Still visible at 0.25 seconds and hidden by 0.35, so the shrink ends between the two.
  EXPECT_TRUE(a.gameObject().ActiveSelf());
  RunFor(0.1f);
  EXPECT_FALSE(a.gameObject().ActiveSelf());
  // Entering Dead again (two hunters' meals) repeats the whole entry.
  a.CurrentState(AnimalType::Dead);
  EXPECT_EQ(reports, 2);
  Pelmor::EventManager::EnemyDeath.RemoveListener(id);
}

TEST_F(AnimalStatesTest, TheEndPosesFollowTheResult) {
  struct Case {
    bool killerWins;
    const char* killerTrigger;
    const char* normalTrigger;
  };
  for (const Case& c : {Case{false, "Fly", "Spin"}, Case{true, "Spin", "Fly"}}) {
    SCOPED_TRACE(c.killerWins);
    // Each case ends its level, so the next one needs a fresh one.
    LoadLevel(8);
    StartPlayAndLand();
    Step();  // the landing triggers are taken up
    if (c.killerWins) {
      // As many meals as the level allows.
      for (int i = 0; i < Game().Count()[4]; ++i) Normals().at(0)->CurrentState(AnimalType::Dead);
    } else {
      // Tapping a killer kills it, and losing them all decides the level against the killers.
      for (AnimalBody* k : Killers()) Tap(*k);
    }
    ASSERT_TRUE(Game().Result().has_value());
    for (AnimalBody* a : Herd()) {
      // Read without another Step, since a frame would take up the triggers and leave nothing to
      // see.
      EXPECT_TRUE(TriggerSet(*a, a->killer ? c.killerTrigger : c.normalTrigger)) << a->gameObject().Name();
      EXPECT_TRUE(a->agent->Enabled());
      EXPECT_TRUE(a->agent->IsStopped());
    }
  }
}

}  // namespace
}  // namespace herd::test

namespace herd::test {
namespace {

// Idle and eating spells draw their lengths at random: long play must not keep a wait for each.
TEST_F(AnimalStatesTest, LongPlayKeepsNoWaitPerDrawnDuration) {
  CalmKillers();
  RunFor(5.0f);
  // Taken after a short warm-up, so waits of fixed length are already counted and any later growth
  // must come from the drawn ones.
  const size_t kept = CommonPelmor::CachedWaitCount();
  RunFor(120.0f);
  EXPECT_EQ(CommonPelmor::CachedWaitCount(), kept);
}

}  // namespace
}  // namespace herd::test
