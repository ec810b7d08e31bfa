/*
 * Checks the play script in two stages: ParseScript turns text into steps or refuses it with one
 * line, and RunScript carries out the steps on a live app. The parse tests need no app. The run
 * tests use a fixture with a small fixed screen, build one button and watch its click count, the
 * frame count and the error text. Each step keeps its file and line, so a failure while running
 * can name its place in the script just as a parse error does.
 */
#include <gtest/gtest.h>

#include "app/Script.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiRect.h"
#include "support/AppFixture.h"
#include "support/ErrorOf.h"

namespace {

using herd::ScriptStep;

TEST(Script, ReadsEveryCommandAndSkipsCommentsAndBlankLines) {
  auto steps = herd::ParseScript(
      "# start screen\n"
      "wait 0.5\n"
      "\n"
      "  press Play Button  \n"
      "frames 12\n"
      "tap 0.25 0.75\n"
      "tap-animals 30\n"
      "shot /tmp/end.png\n"
      "key F1\n"
      "drag 0.5 0.7 0.9 0.6\n",
      "play.txt");
  ASSERT_TRUE(steps) << steps.Error();
  ASSERT_EQ(steps->size(), 8u);
  const auto& s = *steps;
  EXPECT_EQ(s[0].kind, ScriptStep::Kind::Wait);
  // The amount field is shared: it holds seconds for wait and tap-animals but a count for frames,
  // so its meaning depends on kind.
  EXPECT_FLOAT_EQ(s[0].amount, 0.5f);
  EXPECT_EQ(s[0].where, "play.txt:2");
  EXPECT_EQ(s[1].kind, ScriptStep::Kind::Press);
  EXPECT_EQ(s[1].text, "Play Button");  // names may hold spaces
  EXPECT_EQ(s[1].where, "play.txt:4");
  EXPECT_EQ(s[2].kind, ScriptStep::Kind::Frames);
  EXPECT_FLOAT_EQ(s[2].amount, 12);
  EXPECT_EQ(s[3].kind, ScriptStep::Kind::Tap);
  EXPECT_FLOAT_EQ(s[3].x, 0.25f);
  EXPECT_FLOAT_EQ(s[3].y, 0.75f);
  EXPECT_EQ(s[4].kind, ScriptStep::Kind::TapAnimals);
  EXPECT_FLOAT_EQ(s[4].amount, 30);
  EXPECT_EQ(s[5].kind, ScriptStep::Kind::Shot);
  EXPECT_EQ(s[5].text, "/tmp/end.png");
  EXPECT_EQ(s[6].kind, ScriptStep::Kind::Key);
  EXPECT_EQ(s[7].kind, ScriptStep::Kind::Drag);
  // The first pair of fractions lands in x and y, the second in x2 and y2.
  EXPECT_FLOAT_EQ(s[7].x, 0.5f);
  EXPECT_FLOAT_EQ(s[7].y, 0.7f);
  EXPECT_FLOAT_EQ(s[7].x2, 0.9f);
  EXPECT_FLOAT_EQ(s[7].y2, 0.6f);
}

TEST(Script, ABadLineIsRefusedWithOneLineNamingIt) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Messages quote the whole offending line, except that an unknown command is quoted by its first
  // word. The two upper limits agree: 3600 seconds at 60 frames a second are 216000 frames. The
  // row that starts with a newline shows that blank lines count towards the line number.
  const Case cases[] = {
      {"wait\n", "herd: s.txt:1: 'wait' expects seconds of at least 0, got 'wait'"},
      {"wait -1\n", "herd: s.txt:1: 'wait' expects seconds of at least 0, got 'wait -1'"},
      {"\nframes 2.5\n", "herd: s.txt:2: 'frames' expects a whole number of at least 0, got 'frames 2.5'"},
      {"wait 1e30\n", "herd: s.txt:1: 'wait' expects at most 3600 seconds, got 'wait 1e30'"},
      {"frames 1e30\n", "herd: s.txt:1: 'frames' expects at most 216000 frames, got 'frames 1e30'"},
      {"tap-animals 3601\n", "herd: s.txt:1: 'tap-animals' expects at most 3600 seconds, got 'tap-animals 3601'"},
      {"tap 0.5\n", "herd: s.txt:1: 'tap' expects two fractions of the window between 0 and 1, got 'tap 0.5'"},
      {"tap 1.5 0.5\n", "herd: s.txt:1: 'tap' expects two fractions of the window between 0 and 1, got 'tap 1.5 0.5'"},
      {"drag 0.1 0.2 0.3\n",
       "herd: s.txt:1: 'drag' expects four fractions of the window between 0 and 1, got 'drag 0.1 0.2 0.3'"},
      {"drag 0.1 0.2 0.3 1.2\n",
       "herd: s.txt:1: 'drag' expects four fractions of the window between 0 and 1, got 'drag 0.1 0.2 0.3 1.2'"},
      {"press\n", "herd: s.txt:1: 'press' expects a name, got 'press'"},
      {"shot\n", "herd: s.txt:1: 'shot' expects a file, got 'shot'"},
      {"key F13\n", "herd: s.txt:1: 'key' expects F1, Escape, Space, Enter, arrows, R or P, got 'key F13'"},
      {"jump 3\n", "herd: s.txt:1: unknown command 'jump' (wait, frames, tap, drag, press, tap-animals, shot, key)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(herd::test::ErrorOf(herd::ParseScript(c.text, "s.txt")), c.error);
  }
  // This error has no line number, because the file could not be read and nothing was parsed.
  EXPECT_EQ(herd::test::ErrorOf(herd::LoadScript("/nonexistent/play.txt")),
            "herd: cannot read the script '/nonexistent/play.txt'");
}

class ScriptRunTest : public herd::test::AppTest {
 protected:
  // The base SetUp comes first and StartApp second, since app must exist before its screen size
  // can be set.
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    app->ScreenSize({200, 400});
  }
  // Both stages report through the error member. A success does not clear it, so it is meaningful
  // only after Run has returned false.
  bool Run(const std::string& text) {
    auto steps = herd::ParseScript(text, "s.txt");
    if (!steps) {
      error = steps.Error();
      return false;
    }
    auto ran = herd::RunScript(*app, *steps, nullptr);
    if (!ran) error = ran.Error();
    return bool(ran);
  }
  std::string error;
};

TEST_F(ScriptRunTest, WaitsRunFixedFramesAndPressTapsTheShownElement) {
  engine::GameObject& canvas = engine::GameObject::Create("Canvas");
  // The reference resolution equals the fixture's screen of 200 by 400, so the canvas needs no
  // scaling.
  canvas.AddComponent<engine::UiCanvas>().referenceResolution = {200, 400};
  engine::GameObject& go = engine::GameObject::Create("Play Button", &canvas.transform());
  auto& rect = go.AddComponent<engine::UiRect>();
  // Equal anchors pin the button to one point. Anchors measure y from the bottom while taps
  // measure it from the top, so anchor y 0.25 is tap y 1 - 0.25 = 0.75.
  rect.anchorMin = rect.anchorMax = {0.75f, 0.25f};
  int clicks = 0;
  go.AddComponent<engine::UiButton>().OnClick.AddListener([&] { ++clicks; });

  ASSERT_TRUE(Run("wait 0.5\nframes 3\n")) << error;
  // Half a second at 60 fixed frames a second is 30 frames, and 3 more make 33.
  EXPECT_EQ(engine::Time::FrameCount(), 33);
  ASSERT_TRUE(Run("press Play Button\n")) << error;
  EXPECT_EQ(clicks, 1);
  // A tap at fractions from the top-left: (0.75, 0.75) is the button's centre.
  ASSERT_TRUE(Run("tap 0.75 0.75\ntap 0.25 0.25\n")) << error;
  // Of the two taps the one at (0.25, 0.25) misses the button, so the count rises by one, from 1
  // to 2.
  EXPECT_EQ(clicks, 2);

  go.SetActive(false);
  EXPECT_FALSE(Run("wait 0\npress Play Button\n"));
  EXPECT_EQ(error, "herd: s.txt:2: no shown interface element 'Play Button'");
  EXPECT_FALSE(Run("shot /tmp/never.png\n"));
  EXPECT_EQ(error, "herd: s.txt:1: no frame has been drawn to write to '/tmp/never.png'");
}

}  // namespace
