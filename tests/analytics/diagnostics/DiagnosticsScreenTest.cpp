/*
 * Tests the corner taps that open the diagnostics screen and what the screen then shows. One table
 * test checks the mapping from a screen point to a corner; the others build a manager by hand and
 * feed it presses with made-up times, so tap speed does not depend on the frame clock. A completed
 * sequence creates the screen, which the tests find in the app and drive through its button
 * methods, reading back feedback, queued events and rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/AnalyticsFixture.h"
#include "analytics/AnalyticsStorageHelper.h"
#include "analytics/diagnostics/VoskDiagnosticsManager.h"
#include "analytics/diagnostics/VoskDiagnosticsScreen.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "support/AppFixture.h"

namespace {

using Corner = VoskDiagnosticsManager::Corner;

// At 540 x 960 a slice is 540 / 4 = 135 wide and 960 / 7 = 137.1 high, so the top one starts at y
// 822.9: (134, 824) is inside and x 136 is out. At 1280 x 720 the split turns round, 1280 / 7 =
// 182.9 wide and 720 / 4 = 180 high, so the top slice starts at y 540, with 545 inside and 535
// out. The bottom right counts as no corner.
TEST(VoskDiagnosticsManager, CountsOnlyTheThreeCornerSlices) {
  struct Case {
    glm::vec2 point;
    glm::ivec2 screen;
    std::optional<Corner> corner;
  };
  // 4 x 7 slices: a portrait 540 x 960 screen has 135 x ~137 px slices, a landscape
  // 1280 x 720 one ~183 x 180 px slices. Screen points start at the bottom left.
  const Case kCases[] = {
      {{10, 950}, {540, 960}, Corner::TopLeft},
      {{134, 824}, {540, 960}, Corner::TopLeft},
      {{136, 950}, {540, 960}, std::nullopt},
      {{530, 950}, {540, 960}, Corner::TopRight},
      {{10, 10}, {540, 960}, Corner::BottomLeft},
      {{530, 10}, {540, 960}, std::nullopt},
      {{270, 480}, {540, 960}, std::nullopt},
      {{100, 710}, {1280, 720}, Corner::TopLeft},
      {{200, 710}, {1280, 720}, std::nullopt},
      {{1270, 545}, {1280, 720}, Corner::TopRight},
      {{1270, 535}, {1280, 720}, std::nullopt},
      {{5, 5}, {1280, 720}, Corner::BottomLeft},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " on " << c.screen.x << "x" << c.screen.y);
    EXPECT_EQ(VoskDiagnosticsManager::CornerAt(c.point, c.screen, 4, 7), c.corner);
  }
}

class DiagnosticsTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp(true);
    // This size must stay in step with the fixed points in Taps, which are chosen to fall inside
    // the corner slices of a 540 x 960 screen.
    app->ScreenSize({540, 960});
    app->NewScene("Diagnostics");
    manager = &engine::GameObject::Create("Diagnostics").AddComponent<VoskDiagnosticsManager>();
    manager->screen.path = "templates/vosk/DiagnosticsScreen.json";
    manager->screen.desc = engine::Content::Template(manager->screen.path);
  }
  /// Presses at the corners given, `gap` seconds apart.
  void Taps(const std::vector<std::optional<Corner>>& corners, double gap, double& time) {
    // An empty corner stands for a tap in the middle, which counts as none. The caller's time is
    // advanced after each press, so five taps 0.5 s apart from 100 fall at 100 to 102 and leave it
    // at 102.5.
    for (const auto& corner : corners) {
      const glm::vec2 point = !corner                        ? glm::vec2(270, 480)
                              : *corner == Corner::TopLeft  ? glm::vec2(10, 950)
                              : *corner == Corner::TopRight ? glm::vec2(530, 950)
                                                            : glm::vec2(10, 10);
      manager->Press(point, time);
      time += gap;
    }
  }
  VoskDiagnosticsScreen* Screen() { return app->FindFirst<VoskDiagnosticsScreen>(); }

  AnalyticsReset reset_;
  VoskDiagnosticsManager* manager = nullptr;
};

TEST_F(DiagnosticsTest, TheCornerSequenceOpensTheScreenAndMistakesStartAgain) {
  const Corner L = Corner::TopLeft, R = Corner::TopRight, B = Corner::BottomLeft;
  struct Case {
    const char* name;
    std::vector<std::optional<Corner>> taps;
    double gap;
    bool opens;
    int progress;
  };
  // Progress is the number of right taps in a row. In the restart case L, R, L gives 3; the next L
  // is wrong but is itself a first corner, so the count becomes 1, and R, L, R, B completes it.
  // With 1.2 s gaps every tap starts afresh, leaving 0 after a final B and 1 after a final L.
  // Opening the screen sets the count back to 0.
  const Case kCases[] = {
      {"the sequence", {L, R, L, R, B}, 0.5, true, 0},
      {"too slow", {L, R, L, R, B}, 1.2, false, 0},
      {"too slow, ending on the first corner", {L, R, L}, 1.2, false, 1},
      {"a tap elsewhere", {L, R, std::nullopt, L, R, B}, 0.5, false, 0},
      {"a wrong corner restarts with itself", {L, R, L, L, R, L, R, B}, 0.5, true, 0},
      {"not yet complete", {L, R, L}, 0.5, false, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (VoskDiagnosticsScreen* open = Screen()) engine::DestroyNow(open->gameObject());
    double time = 100;
    manager->Press({270, 480}, time - 10);  // a fresh count
    Taps(c.taps, c.gap, time);
    EXPECT_EQ(manager->ScreenOpen(), c.opens);
    EXPECT_EQ(Screen() != nullptr, c.opens);
    EXPECT_EQ(manager->Progress(), c.progress);
  }
}

TEST_F(DiagnosticsTest, EventButtonsTellWhetherTheEventWasTakenAndLeaveTheCounters) {
  double time = 0;
  Taps({Corner::TopLeft, Corner::TopRight, Corner::TopLeft, Corner::TopRight, Corner::BottomLeft}, 0.1, time);
  VoskDiagnosticsScreen* screen = Screen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(engine::Input::PointerOverUi());  // nothing behind the screen is tapped
  screen->StartEventDebug();
  EXPECT_EQ(screen->Feedback(), "Start event sent successfully.");
  screen->FinishEventDebug();
  EXPECT_EQ(screen->Feedback(), "Finish event sent successfully.");  // replaces the running one
  screen->CustomEventDebug();
  EXPECT_EQ(screen->Feedback(), "Custom event sent successfully.");
  EXPECT_EQ(AnalyticsReset::QueuedIds(), (std::vector<std::string>{"user", "Start:(!)_START_EVENT_DEBUG_(!)",
                                                                     "Complete:(!)_FINISH_EVENT_DEBUG_(!)",
                                                                     "(!)_CUSTOM_EVENT_DEBUG_(!)"}));
  // The debug events go through the queue but must not touch the stored game count, high score or
  // level, so none of the three keys may exist.
  EXPECT_FALSE(engine::Prefs::HasKey(AnalyticsStorageHelper::kGameCount));
  EXPECT_FALSE(engine::Prefs::HasKey(AnalyticsStorageHelper::kHighScore));
  EXPECT_FALSE(engine::Prefs::HasKey(AnalyticsStorageHelper::kLevel));
  RunFor(2.1f);
  EXPECT_EQ(screen->Feedback(), "");

  GameAnalyticsWrapper::Initialize(false);  // consent withdrawn: nothing is taken any more
  screen->StartEventDebug();
  EXPECT_EQ(screen->Feedback(), "Start event was refused by the analytics layer.");
  screen->CustomEventDebug();
  EXPECT_EQ(screen->Feedback(), "Custom event was refused by the analytics layer.");

  screen->Close();
  Step();
  EXPECT_EQ(Screen(), nullptr);
  EXPECT_FALSE(engine::Input::PointerOverUi());
}

TEST_F(DiagnosticsTest, InfoShowsEveryRowAndNeverASecret) {
  double time = 0;
  Taps({Corner::TopLeft, Corner::TopRight, Corner::TopLeft, Corner::TopRight, Corner::BottomLeft}, 0.1, time);
  VoskDiagnosticsScreen* screen = Screen();
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> titles;
  for (const auto& row : screen->InfoRows()) titles.push_back(row.title);
  for (const char* title : {" Google AAID", "  AAID Status:", "  AAID:", "  Android Game Key:", "  Android Secret Key:",
                            "  Dev Key:"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title;
  // Titles are matched with their leading spaces. A secret or dev key row may hold just one of two
  // fixed phrases, so a key value printed there fails the test.
  for (const auto& row : screen->InfoRows()) {
    SCOPED_TRACE(row.title);
    if (row.title == "  AAID Status:") {
      EXPECT_EQ(row.value, "Denied");
    } else if (row.title == "  AAID:") {
      EXPECT_EQ(row.value, "Not determined");
    } else if (row.title.find("Secret") != std::string::npos || row.title == "  Dev Key:") {
      EXPECT_TRUE(row.value == "not set" || row.value == "set (hidden)");
    }
  }
  std::vector<std::string> queue;
  for (const auto& row : screen->QueueRows()) queue.push_back(row.title);
  EXPECT_EQ(queue, (std::vector<std::string>{"Stored:", "Sent:", "Rejected:", "Dropped:", "Refused names:", "Last answer:"}));
  EXPECT_NE(screen->Header().find("1.0.6"), std::string::npos);

  // Capturing starts here so that only messages from the two tab changes count. An unknown tab
  // name must leave EVENTS active and log a single error.
  engine::LogCapture log;
  screen->ActivateTab("EVENTS");
  screen->ActivateTab("SETTINGS");
  EXPECT_EQ(screen->ActiveTab(), "EVENTS");
  EXPECT_EQ(log.Texts(engine::LogLevel::Error), std::vector<std::string>{"Screen name is not existing"});
}

}  // namespace
