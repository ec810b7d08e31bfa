/*
 * Feeds hand-made SDL events to the engine's window and checks what its hooks report. The fixture
 * borrows a shared GL window, swaps its hooks for recorders that append short lines to one list,
 * and puts the old hooks back afterwards. The event tests build their input with small factories,
 * hand it to Dispatch (quit goes through SDL's queue instead) and compare the whole list, so a
 * missing, extra or reordered call fails too. Two tests at the end ask Window::Open for windows it
 * has to refuse and compare the error text.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/window/Window.h"
#include "render/GlTestContext.h"
#include "support/ErrorOf.h"

namespace {

/// Records the hooks' calls as short lines, in order.
class WindowTest : public ::testing::Test {
 protected:
  // Copies the current hooks before replacing them, so TearDown can restore them. The `pointer`
  // helper builds one recorder per kind of event: a right press at 1,2 becomes "down 1,2
  // secondary". Coordinates are cut to whole numbers, not rounded, so the tests use positions that
  // land on whole pixels.
  void SetUp() override {
    HERD_REQUIRE_GL();
    window = herd::test::SharedGlWindow();
    saved = window->Hooks();
    auto pointer = [this](const char* what) {
      return [this, what](const engine::PointerEvent& e) {
        calls.push_back(std::string(what) + " " + std::to_string(int(e.X)) + "," +
                        std::to_string(int(e.Y)) + (e.Touch ? " touch" : "") +
                        (e.Button == engine::PointerButton::Secondary ? " secondary" : ""));
      };
    };
    // A reference, not a copy: the assignments below change the window itself. Each recorder
    // captures this fixture, so none may stay installed once the fixture is gone.
    engine::WindowHooks& hooks = window->Hooks();
    hooks.PointerDown = pointer("down");
    hooks.PointerUp = pointer("up");
    hooks.PointerMove = pointer("move");
    hooks.KeyDown = [this](int key) { calls.push_back("key down " + std::to_string(key)); };
    hooks.KeyUp = [this](int key) { calls.push_back("key up " + std::to_string(key)); };
    hooks.Resize = [this](int w, int h) {
      calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
    };
    hooks.Quit = [this] { calls.push_back("quit"); };
    hooks.Hidden = [this] { calls.push_back("hidden"); };
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp ended early, and `window` is still null if that
    // happened before it was assigned.
    if (window) window->Hooks() = saved;
  }

  // SDL_Event is a union, so the type decides which member is filled. `button` has no effect on a
  // motion event, and `which` names the source: SDL_TOUCH_MOUSEID marks mouse events that SDL
  // derived from a touch.
  static SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                         Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.which = which;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = button;
      e.button.which = which;
    }
    return e;
  }
  // Takes x and y as fractions of the window, the way SDL reports touches, not as pixels. The id
  // is what tells one finger from another across down, motion and up.
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
  }

  engine::Window* window = nullptr;
  engine::WindowHooks saved;
  // Starts empty for each test, because GoogleTest builds a new fixture object every time, even
  // though the window is shared.
  std::vector<std::string> calls;
};

TEST_F(WindowTest, MouseButtonsAndMotionBecomePointerEvents) {
  window->Dispatch(Mouse(SDL_MOUSEBUTTONDOWN, 12, 34));
  window->Dispatch(Mouse(SDL_MOUSEMOTION, 13, 35));
  window->Dispatch(Mouse(SDL_MOUSEBUTTONUP, 14, 36));
  window->Dispatch(Mouse(SDL_MOUSEBUTTONDOWN, 1, 2, SDL_BUTTON_RIGHT));
  window->Dispatch(Mouse(SDL_MOUSEBUTTONDOWN, 1, 2, SDL_BUTTON_X1));  // not a pointer button
  EXPECT_EQ(calls, (std::vector<std::string>{"down 12,34", "move 13,35", "up 14,36",
                                             "down 1,2 secondary"}));
}

TEST_F(WindowTest, FirstFingerIsThePrimaryPointerInWindowCoordinates) {
  // The expected numbers below hold only for a 160x120 window, so a different size stops the test
  // here.
  ASSERT_EQ(window->Width(), 160);
  ASSERT_EQ(window->Height(), 120);
  // The fractions are scaled by the window's size: 0.5 * 160 = 80 and 0.25 * 120 = 30, hence "down
  // 80,30 touch".
  window->Dispatch(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
  window->Dispatch(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f));    // a second finger: ignored
  window->Dispatch(Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f));
  window->Dispatch(Finger(SDL_FINGERMOTION, 7, 0.75f, 0.5f));
  window->Dispatch(Finger(SDL_FINGERUP, 8, 0.2f, 0.2f));
  window->Dispatch(Finger(SDL_FINGERUP, 7, 1.0f, 1.0f));
  window->Dispatch(Finger(SDL_FINGERDOWN, 8, 0.0f, 0.5f));    // free again: now it leads
  window->Dispatch(Finger(SDL_FINGERUP, 8, 0.0f, 0.5f));
  EXPECT_EQ(calls, (std::vector<std::string>{"down 80,30 touch", "move 120,60 touch",
                                             "up 160,120 touch", "down 0,60 touch",
                                             "up 0,60 touch"}));
}

TEST_F(WindowTest, LosingFocusReleasesAFingerStillDown) {
  window->Dispatch(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  window->Dispatch(Finger(SDL_FINGERMOTION, 5, 0.25f, 0.5f));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // SDL may never deliver the finger's own release after this, so the window has to report one
  // itself, at the last known position: 0.25 * 160 = 40 and 0.5 * 120 = 60.
  window->Dispatch(focus);
  window->Dispatch(Finger(SDL_FINGERDOWN, 6, 0.5f, 0.25f));  // not blocked by the lost one
  window->Dispatch(Finger(SDL_FINGERUP, 6, 0.5f, 0.25f));
  EXPECT_EQ(calls, (std::vector<std::string>{"down 80,60 touch", "move 40,60 touch",
                                             "up 40,60 touch", "down 80,30 touch",
                                             "up 80,30 touch"}));
}

TEST_F(WindowTest, LosingFocusReleasesAMouseButtonStillDown) {
  window->Dispatch(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
  window->Dispatch(Mouse(SDL_MOUSEMOTION, 30, 40));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // The release made up here carries the position of the last motion, 30,40. The real button-up
  // that follows at 31,41 must then add no second "up".
  window->Dispatch(focus);
  window->Dispatch(Mouse(SDL_MOUSEBUTTONUP, 31, 41));  // late: the press is already over
  window->Dispatch(focus);                              // nothing held: nothing to release
  window->Dispatch(Mouse(SDL_MOUSEBUTTONDOWN, 5, 6));
  window->Dispatch(Mouse(SDL_MOUSEBUTTONUP, 5, 6));
  EXPECT_EQ(calls, (std::vector<std::string>{"down 10,20", "move 30,40", "up 30,40", "down 5,6", "up 5,6"}));
}

TEST_F(WindowTest, MouseEventsSdlMakesFromTouchesAreNotReportedTwice) {
  // One touch arrives twice, as finger events and as mouse events with SDL's touch id. Only the
  // finger's pair may be recorded; the motion to 81,60 exists on the mouse side alone, so a "move"
  // line would show that the filter let it through.
  window->Dispatch(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
  window->Dispatch(Mouse(SDL_MOUSEBUTTONDOWN, 80, 60, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  window->Dispatch(Mouse(SDL_MOUSEMOTION, 81, 60, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  window->Dispatch(Mouse(SDL_MOUSEBUTTONUP, 81, 60, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  window->Dispatch(Finger(SDL_FINGERUP, 3, 0.5f, 0.5f));
  EXPECT_EQ(calls, (std::vector<std::string>{"down 80,60 touch", "up 80,60 touch"}));
}

TEST_F(WindowTest, KeysReportPressAndReleaseButNotRepeats) {
  window->Dispatch(Key(SDL_KEYDOWN, SDLK_SPACE));
  // SDL sends further key-downs with the repeat flag while a key is held. The recorded 32 is
  // SDLK_SPACE's key code.
  window->Dispatch(Key(SDL_KEYDOWN, SDLK_SPACE, true));
  window->Dispatch(Key(SDL_KEYUP, SDLK_SPACE));
  EXPECT_EQ(calls, (std::vector<std::string>{"key down 32", "key up 32"}));
}

TEST_F(WindowTest, ResizeAndQuitReachTheirHooks) {
  SDL_Event resize{};
  resize.type = SDL_WINDOWEVENT;
  resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  // SDL puts the new width in data1 and the new height in data2. The event is made by hand, so
  // 540x960 can reach the hook only from these two fields.
  resize.window.data1 = 540;
  resize.window.data2 = 960;
  window->Dispatch(resize);
  EXPECT_FALSE(window->QuitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Goes through SDL's queue because the return value of PumpEvents is under test as well: it
  // turns false once a quit has been handled. SDL_PushEvent returns 1 when the event was really
  // queued.
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_FALSE(window->PumpEvents());
  EXPECT_TRUE(window->QuitRequested());
  EXPECT_EQ(calls, (std::vector<std::string>{"resize 540x960", "quit"}));
}

TEST_F(WindowTest, AWindowNoLongerSeenReportsItOnceForEachWay) {
  // A hidden browser tab arrives as SDL's hidden event, a minimised window as minimised; being
  // shown or restored again is not a hook of its own (the player resumes from the pause panel).
  for (Uint8 what : {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    window->Dispatch(e);
  }
  // Four events give two lines: hidden and minimised one each, shown and restored none.
  EXPECT_EQ(calls, (std::vector<std::string>{"hidden", "hidden"}));
}

TEST_F(WindowTest, ObserversSeeEveryEventFirstAndCanLeave) {
  std::vector<Uint32> seen;
  const int id = window->AddEventObserver([&](const SDL_Event& e) {
    seen.push_back(e.type);
    calls.push_back("observed");
  });
  window->Dispatch(Key(SDL_KEYDOWN, SDLK_a));
  // The observer holds references to the local `seen` and the shared window outlives this test, so
  // it has to be removed before the test ends. The key-up that follows shows it is no longer
  // called, while the hook still is.
  window->RemoveEventObserver(id);
  window->Dispatch(Key(SDL_KEYUP, SDLK_a));
  EXPECT_EQ(seen, (std::vector<Uint32>{SDL_KEYDOWN}));
  EXPECT_EQ(calls, (std::vector<std::string>{"observed", "key down 97", "key up 97"}));
}

TEST_F(WindowTest, ScreenPointsCountPixelsFromTheBottomLeft) {
  // The test window has no high-density scaling: one pixel per window unit.
  ASSERT_EQ(window->DrawableWidth(), window->Width());
  // Window coordinates grow downwards and screen points upwards, so y becomes height minus y: 120
  // - 90 = 30 for the second point, and the top left corner maps to 0,120.
  EXPECT_EQ(window->ScreenPoint(0, 0), glm::vec2(0, 120));
  EXPECT_EQ(window->ScreenPoint(40, 90), glm::vec2(40, 30));
  EXPECT_EQ(window->ScreenPoint(160, 120), glm::vec2(160, 0));
}

TEST(WindowOpen, RefusesANonPositiveSize) {
  engine::WindowOptions options;
  options.Width = 0;
  // Keeps the missing-display refusal, which concerns visible windows, out of this test. Height is
  // left at its default, which is where the 720 in the message comes from.
  options.Hidden = true;
  EXPECT_EQ(herd::test::ErrorOf(engine::Window::Open(options)),
            "cannot open the window: size 0x720 is not positive");
}

TEST(WindowOpen, AVisibleWindowWithoutADisplayIsRefused) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // DISPLAY and WAYLAND_DISPLAY count only when they are not empty, but SDL_VIDEODRIVER skips the
  // test by merely being set.
  if ((display && *display) || (wayland && *wayland) || driver) GTEST_SKIP() << "a display is set";
  engine::WindowOptions options;
  EXPECT_EQ(herd::test::ErrorOf(engine::Window::Open(options)),
            "cannot open the window: no display to show it on (DISPLAY is not set); use --headless or "
            "--screenshot");
}

}  // namespace
