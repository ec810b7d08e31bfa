/*
 * Drives the puzzle scene's pause menu through queued taps and key presses, then checks the menu,
 * the time scale and the audio mixer together. The fixture turns an object path into a tap at the
 * centre of that object's rectangle, so a press works only on something active on screen. Cases
 * that need a running level load level 3, press the play button and wait 3.2 s before pausing. The
 * time scale is global state, so the fixture restores it after each case.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/audio/Mixer.h"
#include "engine/Prefs.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "engine/ui/UiToggle.h"
#include "puzzle/PauseMenu.h"
#include "support/PuzzleScene.h"

namespace herd::test {
namespace {

class PauseMenuTest : public PuzzleSceneTest {
 protected:
  // A case may end with the menu still open and the scale at 0, as the settings case does; without
  // this the next case would start frozen.
  void TearDown() override {
    engine::Time::TimeScale(1);
    PuzzleSceneTest::TearDown();
  }
  engine::GameObject* Find(const std::string& path) { return app->ActiveScene().Find(path); }
  bool Shown(const std::string& path) { return Find(path) && Find(path)->ActiveInHierarchy(); }
  void Press(const std::string& path) {
    // The assertion leaves only this helper, so the calling case goes on after a failed press. It
    // also guards the pointer that the next line follows.
    ASSERT_TRUE(Shown(path)) << path;
    engine::Input::QueueTap(Find(path)->GetComponent<engine::UiRect>()->ScreenRect().Center());
    Step(2);
  }
  void Key(engine::Key key) {
    engine::Input::QueueKey(key, true);
    // The break keeps the press and the release in separate frames; the two steps then run both.
    engine::Input::QueueFrameBreak();
    engine::Input::QueueKey(key, false);
    Step(2);
  }
  PauseMenu& Menu() { return *Find("Screens")->GetComponent<PauseMenu>(); }
  void Play() {
    LoadLevel(3);
    Press("Screens/Start Screen/Play Button");
    RunFor(3.2f);
  }
};

TEST_F(PauseMenuTest, PausingStopsTheLevelAndResumingGoesOnWhereItStood) {
  LoadLevel(3);
  Key(engine::Key::P);
  EXPECT_FALSE(Menu().Paused()) << "nothing to pause before play";
  Press("Screens/Start Screen/Play Button");
  RunFor(3.2f);

  struct Way {
    const char* name;
    std::function<void()> pause, resume;
  };
  // Opening and closing are paired crosswise: P and Escape each serve in both directions, and the
  // Resume button also closes a pause the player did not ask for.
  const Way ways[] = {
      {"the P key", [&] { Key(engine::Key::P); }, [&] { Key(engine::Key::P); }},
      {"Escape, then Resume", [&] { Key(engine::Key::Escape); }, [&] { Press("Screens/Pause Screen/Resume Button"); }},
      {"the pause button", [&] { Press("Screens/Pause Button"); }, [&] { Key(engine::Key::Escape); }},
      {"the window losing focus", [&] { app->Pause(true); Step(); }, [&] { Press("Screens/Pause Screen/Resume Button"); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    w.pause();
    ASSERT_TRUE(Menu().Paused());
    EXPECT_TRUE(Shown("Screens/Pause Screen"));
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(engine::Mixer::Current().Paused());
    std::vector<glm::vec3> places;
    for (AnimalBody* a : Herd()) places.push_back(a->transform().Position());
    RunFor(1.0f);
    // Positions are compared exactly, since at a time scale of 0 not even a small drift is
    // allowed.
    for (size_t i = 0; i < places.size(); ++i) EXPECT_EQ(Herd()[i]->transform().Position(), places[i]) << "nobody moves";
    w.resume();
    EXPECT_FALSE(Menu().Paused());
    EXPECT_FALSE(Shown("Screens/Pause Screen"));
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(engine::Mixer::Current().Paused());
  }
}

TEST_F(PauseMenuTest, RestartPlaysTheSameLevelAgainFromItsStart) {
  Play();
  const PuzzleManager* before = &Game();
  Key(engine::Key::P);
  Press("Screens/Pause Screen/Restart Button");
  Step();
  // The old pointer is only compared, not followed, because its scene has been replaced.
  EXPECT_NE(&Game(), before) << "the scene was loaded again";
  EXPECT_EQ(LevelIndex(), 3);
  EXPECT_TRUE(Shown("Screens/Start Screen"));
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
  EXPECT_FALSE(engine::Mixer::Current().Paused());
}

// The settings are on the pause panel: Sound, the two camera switches and Larger text, which
// draws every text of the screens a quarter larger and is remembered.
TEST_F(PauseMenuTest, ThePanelHoldsTheSettingsAndLargerTextIsRemembered) {
  Play();
  Key(engine::Key::P);
  for (const char* setting : {"Sound", "Follow Farmer", "Camera Moves", "Larger Text"})
    EXPECT_TRUE(Shown(std::string("Screens/Pause Screen/") + setting)) << setting;
  // The label is looked up on each call, so the same lambda still works after the level is loaded
  // again.
  auto size = [&] { return Find("Screens/Pause Screen/Resume Button/Label")->GetComponent<engine::UiText>()->fontSize; };
  const float authored = size();
  Press("Screens/Pause Screen/Larger Text");
  EXPECT_FLOAT_EQ(size(), authored * 1.25f);
  EXPECT_EQ(engine::Prefs::GetInt("largeText"), 1);
  LoadLevel(3);
  EXPECT_FLOAT_EQ(size(), authored * 1.25f) << "remembered";
  EXPECT_TRUE(Find("Screens/Pause Screen/Larger Text")->GetComponent<engine::UiToggle>()->IsOn());
  // The reloaded scene starts with the menu closed, and the toggle can be pressed only while its
  // panel is shown.
  Play();
  Key(engine::Key::P);
  Press("Screens/Pause Screen/Larger Text");
  EXPECT_FLOAT_EQ(size(), authored) << "back to the authored size, never compounded";
}

}  // namespace
}  // namespace herd::test
