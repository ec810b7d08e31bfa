#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/UiText.h"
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
  // Five steps still fall inside the 0.1 s delay; with the next three, eight in all, it has
  // passed.
  Step(5);
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{false, false, false, false}));
  Step(3);
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{true, false, false, false}));

  // Two deaths within 0.1 s: nothing until 0.1 s after the first; each refresh reads the
  // counts as they are then, so both marks are there after it.
  Killers().at(0)->CurrentState(AnimalType::Dead);
  Step(2);
  // Counts on Normals() leaving out the dead, so that the first entry is now another animal.
  Normals().at(0)->CurrentState(AnimalType::Dead);
  Step(3);
  EXPECT_EQ(Marks(Counter().killers), (std::vector<bool>{false, false}));
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{true, false, false, false}));
  // Now eight steps after the killer's death and six after the normal one's. The refresh due from
  // the first death already finds both. Three steps later the second death's own refresh is past
  // too, and it adds no mark because marks follow the totals.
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
  // Four deaths against an allowance of two: marking has to stop at the second icon and must not
  // add icons for the rest.
  for (int i = 0; i < 4; ++i) Normals().at(0)->CurrentState(AnimalType::Dead);
  Step(10);
  EXPECT_EQ(Marks(Counter().normals), (std::vector<bool>{true, true}));
  EXPECT_EQ(Counter().normal->ChildCount(), 2u);
}

// Past the shipped counter's most icons (8) a row holds one icon and the number left beside it,
// counted down at each wrong tap; its icon is marked when none is left. At 8, an icon each.
TEST_F(UIGameManagerTest, ARowPastItsMostIconsShowsOneIconAndTheNumberLeft) {
  for (const int misses : {8, 9}) {
    SCOPED_TRACE(misses);
    EditShippedScene([misses](nlohmann::json& scene) {
      for (auto& object : scene["objects"])
        if (object["name"] == "Game Manager") {
          auto& fields = object["components"][0]["fields"];
          fields["wrongTaps"] = true;
          fields["curve"] = {{{"herd", 12}, {"killers", 2}, {"allowance", 3}, {"misses", misses}}};
        }
    });
    LoadLevel(0, 7);
    StartPlayAndLand();
    ASSERT_EQ(Counter().maxIcons, 8);
    const bool counted = misses > Counter().maxIcons;
    engine::Transform& row = *Counter().wrong;
    std::vector<engine::UiText*> numbers = row.gameObject().FindAllInChildren<engine::UiText>(true);
    EXPECT_EQ(Counter().wrongs.size(), counted ? 1u : static_cast<size_t>(misses));
    EXPECT_EQ(row.ChildCount(), counted ? 2u : static_cast<size_t>(misses));
    ASSERT_EQ(numbers.size(), counted ? 1u : 0u);
    // The other rows are short: an icon each.
    EXPECT_EQ(Counter().killers.size(), 2u);
    EXPECT_EQ(Counter().normals.size(), 3u);
    auto marks = [&] {
      int n = 0;
      for (bool m : Marks(Counter().wrongs)) n += m;
      return n;
    };
    if (counted) {
      EXPECT_EQ(numbers[0]->Text(), "\u00d79");
    }

    const std::vector<AnimalBody*> normals = Normals();
    Tap(*normals[0]);
    Tap(*normals[1]);
    Step();
    EXPECT_EQ(marks(), counted ? 0 : 2);
    if (counted) {
      EXPECT_EQ(numbers[0]->Text(), "\u00d77");
    }
    for (int i = 2; i < misses; ++i) Tap(*normals.at(static_cast<size_t>(i)));
    Step();
    ASSERT_TRUE(Game().Result().has_value());
    EXPECT_FALSE(*Game().Result());
    EXPECT_EQ(marks(), counted ? 1 : misses) << "all used";
    if (counted) {
      EXPECT_EQ(numbers[0]->Text(), "\u00d70");
    }
  }
}

}  // namespace
}  // namespace herd::test
