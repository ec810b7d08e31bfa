/*
 * Drives the pause menu through queued keys and taps and checks that level, clock and sound stop
 * and go on together. Input is queued first and takes effect in the frames stepped afterwards, so
 * the helpers step before a test looks at the result. The time scale is shared by the whole
 * process, which is why the fixture puts it back after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/audio/Mixer.h"
#include "engine/ui/UiRect.h"
#include "puzzle/PauseMenu.h"
#include "support/PuzzleScene.h"

namespace herd::test {
namespace {

class PauseMenuTest : public PuzzleSceneTest {
 protected:
  void TearDown() override {
    // A test that ends while paused would leave the scale at 0 and freeze the tests that run after
    // it.
    engine::Time::TimeScale(1);
    PuzzleSceneTest::TearDown();
  }
  engine::GameObject* Find(const std::string& path) { return app->ActiveScene().Find(path); }
  bool Shown(const std::string& path) { return Find(path) && Find(path)->ActiveInHierarchy(); }
  // Taps the centre of the element's screen rectangle. The assertion needs it to be shown, but a
  // failure leaves just this helper and the test goes on.
  void Press(const std::string& path) {
    ASSERT_TRUE(Shown(path)) << path;
    engine::Input::QueueTap(Find(path)->GetComponent<engine::UiRect>()->ScreenRect().Center());
    Step(2);
  }
  void Key(engine::Key key) {
    engine::Input::QueueKey(key, true);
    // Splits press and release into separate frames, so the key is seen as held before it goes up.
    engine::Input::QueueFrameBreak();
    engine::Input::QueueKey(key, false);
    Step(2);
  }
  PauseMenu& Menu() { return *Find("Screens")->GetComponent<PauseMenu>(); }
  void Play() {
    LoadLevel(3);
    Press("Screens/Start Screen/Play Button");
    // The drop-in of the herd takes up to three seconds; 3.2 gets past it.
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
    // The pairs mix the ways in and out, so a pause begun by one means can be ended by another.
    std::function<void()> pause, resume;
  };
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
    // Compared exactly, without tolerance: at time scale 0 a position must not change at all.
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
  // The old pointer is compared and not followed, as its scene is gone by now.
  EXPECT_NE(&Game(), before) << "the scene was loaded again";
  EXPECT_EQ(LevelIndex(), 3);
  EXPECT_TRUE(Shown("Screens/Start Screen"));
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
  EXPECT_FALSE(engine::Mixer::Current().Paused());
}

}  // namespace
}  // namespace herd::test
