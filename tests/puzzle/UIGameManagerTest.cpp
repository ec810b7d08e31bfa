#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "puzzle/UIGameManager.h"
#include "support/PuzzleScene.h"
#include "toolkit/EventManager.h"

namespace herd::test {
namespace {

class UIGameManagerTest : public PuzzleSceneTest {
 protected:
  // These cases check the game's rules by level index: no curve, wrong taps free.
  void SetUp() override {
    PuzzleSceneTest::SetUp();
    UseTheRulesOfTheIndex();
  }
  UIGameManager& Counter() { return *app->ActiveScene().Find("Screens/Counter")->GetComponent<UIGameManager>(); }
  /// Which icons of a row show their mark.
  std::vector<bool> Marks(const std::vector<engine::Ref<engine::Transform>>& icons) {
    std::vector<bool> out;
    for (const auto& icon : icons) out.push_back(icon->GetChild(0).gameObject().ActiveSelf());
    return out;
  }
};

TEST_F(UIGameManagerTest, RowsAreHiddenUntilPlayAndThenHoldTheKillersAndTheAllowance) {
  LoadLevel(0);
  EXPECT_FALSE(Counter().killer->gameObject().ActiveSelf());
  EXPECT_FALSE(Counter().normal->gameObject().ActiveSelf());
  // A refresh before any icon exists touches nothing: no row shown, no icon made.
  const size_t killerChildren = Counter().killer->ChildCount(), normalChildren = Counter().normal->ChildCount();
  Pelmor::EventManager::GameType.Raise(false);
  EXPECT_FALSE(Counter().killer->gameObject().ActiveSelf());
  EXPECT_FALSE(Counter().normal->gameObject().ActiveSelf());
  EXPECT_EQ(Counter().killer->ChildCount(), killerChildren);
  EXPECT_EQ(Counter().normal->ChildCount(), normalChildren);
  EXPECT_TRUE(Counter().killers.empty());
  StartPlay();
  EXPECT_TRUE(Counter().killer->gameObject().ActiveSelf());
  EXPECT_TRUE(Counter().normal->gameObject().ActiveSelf());
  EXPECT_EQ(Counter().killers.size(), 1u);
  EXPECT_EQ(Counter().normals.size(), 2u);
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{false, false}));
  EXPECT_EQ(Marks(Counter().killers), (std::vector<bool>{false}));
}

TEST_F(UIGameManagerTest, MarksCatchUpATenthOfASecondAfterEachDeath) {
  LoadLevel(8);
  StartPlayAndLand();
  ASSERT_EQ(Counter().normals.size(), 4u);
  ASSERT_EQ(Counter().killers.size(), 2u);
  Normals().at(0)->CurrentState(AnimalType::Dead);
  Step(5);
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{false, false, false, false}));
  Step(3);
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{true, false, false, false}));

  // Two deaths within 0.1 s: nothing until 0.1 s after the first; each refresh reads the
  // counts as they are then, so both marks are there after it.
  Killers().at(0)->CurrentState(AnimalType::Dead);
  Step(2);
  Normals().at(0)->CurrentState(AnimalType::Dead);
  Step(3);
  EXPECT_EQ(Marks(Counter().killers), (std::vector<bool>{false, false}));
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{true, false, false, false}));
  Step(3);
  EXPECT_EQ(Marks(Counter().killers), (std::vector<bool>{true, false}));
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{true, true, false, false}));
  Step(3);
  EXPECT_EQ(Marks(Counter().killers), (std::vector<bool>{true, false}));
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{true, true, false, false}));
  // A false GameType refreshes at once and builds nothing.
  Pelmor::EventManager::GameType.Raise(false);
  EXPECT_EQ(Counter().normals.size(), 4u);
}

TEST_F(UIGameManagerTest, DeathsPastTheAllowanceMarkOnlyTheIconsThatExist) {
  LoadLevel(0);
  StartPlayAndLand();
  for (int i = 0; i < 4; ++i) Normals().at(0)->CurrentState(AnimalType::Dead);
  Step(10);
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{true, true}));
  EXPECT_EQ(Counter().normal->ChildCount(), 2u);
}

}  // namespace
}  // namespace herd::test
