/*
 * Loads puzzle levels, runs them frame by frame and checks how an animal's body answers taps,
 * trigger contacts, meals, landing, recycling and the end of a level. Most cases force a state
 * through CurrentState, send one event, and then read back the state, the target or the log.
 * Entering Hunting picks a victim, a trigger contact with that victim starts the meal, and the
 * meal kills the victim a moment later and makes the killer grow. Animals have to land first:
 * until then they are Alive, a state in which taps do nothing. The animals of a level share one
 * herd, so a state forced on one killer affects what the others may choose.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Lifecycle.h"
#include "engine/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "support/PuzzleScene.h"
#include "toolkit/DictPool.h"

namespace herd::test {
namespace {

using engine::LogCapture;

class AnimalBodyTest : public PuzzleSceneTest {
 protected:
  // These cases check the game's rules by level index: no curve, wrong taps free.
  void SetUp() override {
    // An override hides the base version, so the scene set-up has to be called by hand, and it
    // comes before the rules are changed.
    PuzzleSceneTest::SetUp();
    UseTheRulesOfTheIndex();
  }
  /// Level 33: 35 animals, 6 killers, every animal landed and wandering.
  void Level33InPlay() {
    LoadLevel(33);
    StartPlayAndLand();
  }
};

TEST_F(AnimalBodyTest, SetupTakesItsTuningFromTheSettingAsset) {
  LoadLevel(0);
  StartPlayAndLand();
  for (AnimalBody* a : Herd()) {
    SCOPED_TRACE(a->gameObject().Name());
    EXPECT_EQ(a->gameObject().Layer(), 6);
    EXPECT_EQ(a->layer, engine::LayerMask::Of(6));
    EXPECT_FLOAT_EQ(a->agent->Speed(), a->setting->speed);
    EXPECT_FLOAT_EQ(a->agent->AngularSpeed(), a->setting->angularSpeed);
    EXPECT_FLOAT_EQ(a->agent->Radius(), a->setting->radius);
    EXPECT_TRUE(a->collider->IsTrigger());
    // The trigger is wider than the agent that steers the animal: a setting radius of 0.5 gives a
    // collider radius of 0.7.
    EXPECT_FLOAT_EQ(a->collider->Radius(), a->setting->radius * 1.4f);
    EXPECT_FLOAT_EQ(a->collider->Height(), 1.5f);
    // Half the height of 1.5, so the capsule stands on the animal's origin instead of reaching
    // below it.
    EXPECT_EQ(a->collider->Center(), glm::vec3(0, 0.75f, 0));
    EXPECT_TRUE(a->rig->IsKinematic());
    EXPECT_FALSE(a->rig->UseGravity());
  }
}

TEST_F(AnimalBodyTest, TapsAreRefusedWhilePlayIsOff) {
  LoadLevel(0);
  StartPlayAndLand();
  // Cleared only after the landing: the killer has left Alive by then, so a refused tap can be put
  // down to this flag and not to the state.
  app->ActiveScene().Variables().Set("GameType", false);
  AnimalBody* killer = Killers().at(0);
  const AnimalType before = killer->CurrentState();
  LogCapture log;
  Tap(*killer);
  EXPECT_EQ(killer->CurrentState(), before);
  EXPECT_TRUE(log.Texts().empty());
}

TEST_F(AnimalBodyTest, TapsActOnlyInTheFourPlayingStates) {
  struct Case {
    AnimalType state;
    bool acts;
  };
  // Click is among the refusing states, so a second tap during the bounce does nothing.
  const Case cases[] = {{AnimalType::Alive, false}, {AnimalType::Daze, true},     {AnimalType::Walking, true},
                        {AnimalType::Eating, true}, {AnimalType::Hunting, true},  {AnimalType::Click, false},
                        {AnimalType::Dead, false},  {AnimalType::Win, false},     {AnimalType::Fail, false}};
  LoadLevel(8);
  StartPlayAndLand();
  AnimalBody* normal = Normals().at(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    // Hunting is a killer's state; a normal animal is put there only to test the tap filter.
    if (c.state == AnimalType::Hunting) continue;
    // The state is forced for every row, because an accepted tap in the row before leaves the
    // animal in Click.
    normal->CurrentState(c.state);
    // Created after the state change and anew for each row, so only texts logged from here on are
    // compared.
    LogCapture log;
    Tap(*normal);
    if (c.acts) {
      EXPECT_EQ(normal->CurrentState(), AnimalType::Click);
      EXPECT_EQ(log.Texts(engine::LogLevel::Info),
                std::vector<std::string>{"I'm <color=#FF00FF>False</color> killer"});
    } else {
      EXPECT_EQ(normal->CurrentState(), c.state);
      EXPECT_TRUE(log.Texts().empty());
    }
  }
  // Covers the Hunting row skipped above. The same tap that sends a normal animal to Click sends a
  // killer to Dead.
  AnimalBody* hunter = Killers().at(0);
  hunter->CurrentState(AnimalType::Hunting);
  LogCapture log;
  Tap(*hunter);
  EXPECT_EQ(hunter->CurrentState(), AnimalType::Dead);
  EXPECT_TRUE(log.Contains("I'm <color=#FF00FF>True</color> killer"));
  EXPECT_FALSE(Game().Result().has_value());  // one of two killers
}

TEST_F(AnimalBodyTest, AtMostTwoKillersChooseToHunt) {
  Level33InPlay();
  std::vector<AnimalBody*> killers = Killers();
  // Puts all killers in a known state, so the number of hunters starts at zero and then grows by
  // one with each forced Hunting below.
  for (AnimalBody* k : killers) k->CurrentState(AnimalType::Daze);
  EXPECT_EQ(killers[0]->CheckHunting(), AnimalType::Hunting);
  killers[1]->CurrentState(AnimalType::Hunting);
  EXPECT_EQ(killers[0]->CheckHunting(), AnimalType::Hunting);
  killers[2]->CurrentState(AnimalType::Hunting);
  int walking = 0, daze = 0;
  // With two others hunting the choice falls at random between Walking and Daze, so one call
  // proves little. An even split of 400 draws gives about 200 each with a standard deviation of
  // 10; the bound of 140 lies six deviations below that, so a chance failure is very unlikely.
  for (int i = 0; i < 400; ++i) {
    const AnimalType t = killers[0]->CheckHunting();
    ASSERT_NE(t, AnimalType::Hunting);
    (t == AnimalType::Walking ? walking : daze)++;
  }
  EXPECT_GT(walking, 140);
  EXPECT_GT(daze, 140);
}

TEST_F(AnimalBodyTest, OnlyTheChosenVictimIsEatenByAHuntingKiller) {
  Level33InPlay();
  AnimalBody* hunter = Killers().at(0);
  hunter->CurrentState(AnimalType::Hunting);
  // The victim is chosen on entering Hunting, so the target can be read without running a frame.
  AnimalBody* victim = hunter->target.Get();
  ASSERT_NE(victim, nullptr);
  ASSERT_FALSE(victim->killer);
  // Ends up as the last normal animal that is not the victim.
  AnimalBody* bystander = nullptr;
  for (AnimalBody* n : Normals())
    if (n != victim) bystander = n;

  // Touching another animal eats nothing.
  engine::Lifecycle::SendTrigger(bystander->gameObject(), *hunter->collider);
  EXPECT_EQ(hunter->CurrentState(), AnimalType::Hunting);
  // A killer touching its victim while not hunting eats nothing either.
  hunter->CurrentState(AnimalType::Walking);
  engine::Lifecycle::SendTrigger(victim->gameObject(), *hunter->collider);
  EXPECT_EQ(hunter->CurrentState(), AnimalType::Walking);

  hunter->CurrentState(AnimalType::Hunting);
  // Entering Hunting again makes a new choice, which may be another animal, so the old pointer
  // must not be reused.
  victim = hunter->target.Get();
  const AnimalType victimBefore = victim->CurrentState();
  engine::Lifecycle::SendTrigger(victim->gameObject(), *hunter->collider);
  EXPECT_EQ(hunter->CurrentState(), AnimalType::Eating);
  // The killer's side of the meal is immediate: it eats and lets go of its target. The victim's
  // death follows between 0.1 and 0.2 seconds later.
  EXPECT_FALSE(hunter->target);
  EXPECT_EQ(victim->CurrentState(), victimBefore);
  RunFor(0.1f);
  // Compared with Dead and not with victimBefore, since the victim may change state by itself
  // during these frames.
  EXPECT_NE(victim->CurrentState(), AnimalType::Dead);
  RunFor(0.1f);
  EXPECT_EQ(victim->CurrentState(), AnimalType::Dead);
}

TEST_F(AnimalBodyTest, TwoMealsGrowTheKillerByTwoSteps) {
  Level33InPlay();
  AnimalBody* killer = Killers().at(0);
  const float scale = killer->Model()->LocalScale().x;
  const float agentRadius = killer->agent->Radius();
  const float colliderRadius = killer->collider->Radius();
  int calls = 0;
  // The callback refers to a local variable, so the frames in which it is called have to run
  // before the test returns.
  killer->KillOne([&calls] { ++calls; });
  RunFor(0.5f);
  killer->KillOne([&calls] { ++calls; });
  RunFor(0.5f);
  EXPECT_EQ(calls, 2);
  // Model scale and both radii gain the same 0.2 over two meals: a model at 0.4 ends at 0.6.
  EXPECT_NEAR(killer->Model()->LocalScale().x, scale + 0.2f, 1e-4f);
  EXPECT_NEAR(killer->agent->Radius(), agentRadius + 0.2f, 1e-5f);
  EXPECT_NEAR(killer->collider->Radius(), colliderRadius + 0.2f, 1e-5f);
}

TEST_F(AnimalBodyTest, FallInLandsBetweenATenthAndThreeSecondsLater) {
  LoadLevel(33);
  StartPlay();
  // One slot per animal, with -1 for "not landed yet". An animal that never lands keeps -1 and
  // fails the lower bound below.
  std::vector<double> landed(Herd().size(), -1);
  // A copy taken once, so index i means the same animal in every frame.
  const std::vector<AnimalBody*> herd = Herd();
  for (int frame = 1; frame <= 200; ++frame) {
    Step();
    for (size_t i = 0; i < herd.size(); ++i)
      if (landed[i] < 0 && herd[i]->CurrentState() != AnimalType::Alive) landed[i] = frame * kDt;
  }
  for (double t : landed) {
    EXPECT_GE(t, 0.1 - 1e-6);
    // Landing is noticed at the end of a frame, hence the allowance of one frame.
    EXPECT_LE(t, 3.0 + kDt);
  }
}

TEST_F(AnimalBodyTest, ARecycledKillerComesBackAsAPlainAnimal) {
  LoadLevel(0);
  StartPlayAndLand();
  AnimalBody* killer = Killers().at(0);
  killer->KillOne([] {});
  RunFor(0.5f);
  killer->KillOne([] {});
  RunFor(0.5f);
  // Confirms that the meals did change the radius; otherwise the reset checked below would prove
  // nothing.
  EXPECT_NEAR(killer->agent->Radius(), killer->setting->radius + 0.2f, 1e-5f);
  // The object goes back to the pool and lives on, which is why the same pointer can still be read
  // afterwards.
  Pelmor::DictPool::instance->Destroy(killer->gameObject(), true, false);
  EXPECT_FALSE(killer->killer);
  EXPECT_EQ(killer->CurrentState(), AnimalType::Alive);
  EXPECT_NEAR(killer->Model()->LocalScale().x, 0.4f, 1e-6f);
  EXPECT_FALSE(killer->agent->Enabled());
  EXPECT_TRUE(killer->agent->IsStopped());
  // The template's radii, not the ones meals grew.
  EXPECT_NEAR(killer->agent->Radius(), killer->setting->radius, 1e-6f);
  EXPECT_NEAR(killer->collider->Radius(), killer->setting->radius * 1.4f, 1e-6f);
}

TEST_F(AnimalBodyTest, AnAnimalStillFallingWhenTheLevelEndsKeepsItsEndStateAndLandsBeforeItsAgentGoesOn) {
  LoadLevel(8);
  StartPlay();
  RunFor(0.15f);  // shown, and most still waiting for their drop
  std::vector<AnimalBody*> falling;
  for (AnimalBody* a : Herd())
    if (a->flying) falling.push_back(a);
  // With no animal in the air, the loops below would pass without checking anything.
  ASSERT_FALSE(falling.empty());
  // Starts before the level ends, so a warning from the ending or from a later landing fails the
  // test.
  LogCapture log;
  Game().GameEnd(true);
  for (AnimalBody* a : falling) {
    EXPECT_TRUE(a->CurrentState() == AnimalType::Win || a->CurrentState() == AnimalType::Fail);
    EXPECT_FALSE(a->agent->Enabled());  // no ground under it yet
  }
  // Long enough for the last drop, as animals land within about three seconds of the start.
  RunFor(3.0f);
  for (AnimalBody* a : falling) {
    EXPECT_FALSE(a->flying);
    EXPECT_TRUE(a->CurrentState() == AnimalType::Win || a->CurrentState() == AnimalType::Fail);  // not Walking
    EXPECT_TRUE(a->agent->Enabled());
    EXPECT_NEAR(a->transform().Position().y, 0.0f, 0.1f);  // on the floor's top
  }
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.Texts(engine::LogLevel::Warning).empty()) << log.Texts(engine::LogLevel::Warning).front();
}

TEST_F(AnimalBodyTest, AHunterNeverChoosesAKillerAndNoMoreThanTwoHuntAtOnce) {
  LoadLevel(33, 77);
  LogCapture log;
  StartPlay();
  int huntingFrames = 0;
  // Stops early once the level has a result, because hunting ends with it.
  for (int frame = 0; frame < 60 * 25 && !Game().Result(); ++frame) {
    Step();
    int hunting = 0;
    for (AnimalBody* a : Herd()) {
      if (a->CurrentState() != AnimalType::Hunting) continue;
      ++hunting;
      // Must hold before the next line follows the reference.
      ASSERT_TRUE(a->target);
      ASSERT_FALSE(a->target->killer);
    }
    ASSERT_LE(hunting, 2);
    if (hunting > 0) ++huntingFrames;
  }
  // Guards against an empty success: the checks in the loop would also pass if no killer ever
  // hunted.
  EXPECT_GT(huntingFrames, 60);
  // The hunts ended in meals: normal animals were eaten.
  EXPECT_LT(Game().AnimalsCount()[0], 29);
  EXPECT_FALSE(log.Contains("<color=#FF0000>This is error killer target is killer</color>"));
}

TEST_F(AnimalBodyTest, WithOneNormalAnimalLeftEveryHunterChasesIt) {
  Level33InPlay();
  // Kept as a separate list, since the loop below removes entries from the herd while still
  // comparing against these pointers.
  std::vector<AnimalBody*> normals = Normals();
  // Take all normal animals but one out of the herd without ending the level.
  for (size_t i = 1; i < normals.size(); ++i)
    std::erase_if(Game().ALiveAnimals(), [&](const engine::Ref<AnimalBody>& a) { return a.Get() == normals[i]; });
  for (AnimalBody* k : Killers()) {
    // Setting the state directly bypasses CheckHunting, where the limit of two is applied, so all
    // six killers can be given the same victim.
    k->CurrentState(AnimalType::Hunting);
    EXPECT_EQ(k->target.Get(), normals[0]);
  }
}

}  // namespace
}  // namespace herd::test
