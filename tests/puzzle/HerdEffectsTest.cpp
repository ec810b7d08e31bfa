/*
 * Plays two levels through taps and frames and counts the effect pieces in flight: shards for a
 * found killer, confetti for a win, none for an innocent or a loss.
 */
#include <gtest/gtest.h>

#include "engine/Transform.h"
#include "puzzle/HerdEffects.h"
#include "support/PuzzleScene.h"

namespace herd::test {
namespace {

class HerdEffectsTest : public PuzzleSceneTest {
 protected:
  HerdEffects& Effects() { return *app->ActiveScene().Find("Effects")->GetComponent<HerdEffects>(); }
};

TEST_F(HerdEffectsTest, AFoundKillerBurstsAnInnocentDoesNotAndAWinRainsConfetti) {
  LoadLevel(8);  // two killers
  StartPlayAndLand();
  Tap(*Normals().at(0));
  Step();
  EXPECT_EQ(Effects().Pieces(), 0) << "an innocent only hops";
  // Taken before the first burst, so any piece created later, rather than reused, would raise the
  // count.
  const size_t made = Effects().transform().ChildCount();
  Tap(*Killers().at(0));
  Step();
  EXPECT_EQ(Effects().Pieces(), Effects().shards);
  EXPECT_EQ(Effects().transform().ChildCount(), made) << "a kill in play wakes shards made with the level";
  // The first burst has to be over before the next kill, or its shards would add to the sum
  // checked there.
  RunFor(1.0f);
  EXPECT_EQ(Effects().Pieces(), 0) << "the shards are gone";
  Tap(*Killers().at(0));  // the last one: the herd is saved
  Step(2);
  EXPECT_EQ(Effects().Pieces(), Effects().shards + Effects().confetti);
  EXPECT_EQ(Effects().transform().ChildCount(), made) << "the second burst and the confetti reused landed pieces";
  RunFor(3.5f);
  EXPECT_EQ(Effects().Pieces(), 0);
}

TEST_F(HerdEffectsTest, ALostLevelHasNoConfetti) {
  LoadLevel(0);
  StartPlayAndLand();
  for (AnimalBody* a : Normals()) a->CurrentState(AnimalType::Dead);  // eaten, as far as the counts go
  Step(2);
  // The result is an optional that must hold a value before it is dereferenced; false means lost.
  ASSERT_TRUE(Game().Result().has_value());
  EXPECT_FALSE(*Game().Result());
  EXPECT_EQ(Effects().Pieces(), 0);
}

}  // namespace
}  // namespace herd::test
