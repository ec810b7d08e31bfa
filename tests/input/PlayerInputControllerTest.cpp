/*
 * Checks which events PlayerInputController raises, frame by frame, for scripted pointer input
 * under each control scheme. Make creates a controller whose events all write a line of text into
 * `frameEvents`, and Play turns a short script into queued pointer input, steps one frame per
 * script part and joins the lines into a string to compare. Pointer input is static engine state
 * shared by the tests, so it is reset around each test and between the cases of the big table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "input/PlayerInputController.h"
#include "support/AppFixture.h"

namespace {

// %g drops trailing zeros and rounds to six significant digits, so float noise vanishes and 5 -
// 15.2 prints as -10.2, the form that the expected strings use.
std::string Vec(glm::vec3 v) {
  char text[64];
  std::snprintf(text, sizeof text, "(%g,%g,%g)", double(v.x), double(v.y), double(v.z));
  return text;
}

class PlayerInputControllerTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    // Input state is static, so a position or press left by an earlier test would otherwise count
    // here.
    engine::Input::Reset();
  }
  void TearDown() override {
    engine::Input::Reset();
    AppTest::TearDown();
  }

  PlayerInputController& Make(EditorListOption type) {
    auto& c = engine::GameObject::Create("Input").AddComponent<PlayerInputController>();
    c.type = type;
    c.inputStart = true;
    // The listeners copy this lambda, so they stay usable after Make returns. What they share is
    // the fixture's `frameEvents`, whichever controller raised the event.
    auto record = [this](std::string what) { frameEvents.push_back(std::move(what)); };
    c.beforeDown.AddListener([=] { record("beforeDown"); });
    c.beforeUp.AddListener([=] { record("beforeUp"); });
    c.click.AddListener([=] { record("click"); });
    c.move.AddListener([=](const std::string& word) { record("move:" + word); });
    c.turn.AddListener([=](glm::vec3 a, glm::vec3 b) { record("turn:" + Vec(a) + Vec(b)); });
    c.joy.AddListener([=](glm::vec3 d) { record("joy:" + Vec(d)); });
    c.hand.AddListener([=](glm::vec3 d) { record("hand:" + Vec(d)); });
    return c;
  }

  /// Frames separated by '|'; in a frame, "on"/"off" set inputStart, then "dX,Y", "mX,Y", "uX,Y"
  /// queue pointer down, move and up. Returns the events of each frame, joined the same way.
  std::string Play(PlayerInputController& c, const std::string& script) {
    std::string out;
    std::stringstream frames(script);
    std::string frame;
    bool first = true;
    // An empty part is still a frame, so "d5,5||u5,5" holds the pointer for one frame in between.
    // A '|' at the very end adds none, as getline finds nothing after it.
    while (std::getline(frames, frame, '|')) {
      std::stringstream actions(frame);
      std::string a;
      while (actions >> a) {
        if (a == "on" || a == "off") {
          // Takes effect at once, whereas pointer actions are queued until the step, so the switch
          // applies to the whole frame wherever it stands in it.
          c.inputStart = a == "on";
          continue;
        }
        float x = 0, y = 0;
        std::sscanf(a.c_str() + 1, "%f,%f", &x, &y);
        if (a[0] == 'd') engine::Input::QueuePointerDown({x, y});
        if (a[0] == 'm') engine::Input::QueuePointerMove({x, y});
        if (a[0] == 'u') engine::Input::QueuePointerUp({x, y});
      }
      // Closes this frame's input, so that the next part's actions belong to the next frame.
      engine::Input::QueueFrameBreak();
      // Drops what was raised outside the script, such as during the step that follows Make.
      frameEvents.clear();
      Step();
      if (!first) out += "|";
      first = false;
      for (size_t i = 0; i < frameEvents.size(); ++i) out += (i ? " " : "") + frameEvents[i];
    }
    return out;
  }

  std::vector<std::string> frameEvents;
};

TEST_F(PlayerInputControllerTest, FrameScriptsOfEverySchemeRaiseTheirEvents) {
  using E = EditorListOption;
  struct Case { const char* name; E type; const char* script; const char* events; };
  // Drive names the larger axis and speaks only on a change: from (5,5) to (2,8) is a tie of 3 and
  // gives left, and moving on from 25 to 45 adds nothing. Human gives the press point and press
  // minus pointer, and only while the pointer is nearly still: a step of 10 is silent, one of 0.2
  // is not. Joystick scales to length one, so (3,4) becomes (0.6,0.8). Hand and Drag report the
  // movement since the last frame.
  const Case cases[] = {
      {"switched off, nothing at all", E::Drive, "off d5,5|m50,5|u50,5", "||"},
      {"None: a tap", E::None, "d5,5|u5,5", "beforeDown|click"},
      {"None: down and up in one frame", E::None, "m5,5|d5,5 u5,5", "|beforeDown click"},
      {"Drive: a tap without motion", E::Drive, "m5,5|d5,5|u5,5", "|beforeDown|click"},
      {"Drive: drag right and release", E::Drive, "m5,5|d5,5|m25,5|m45,5|u45,5",
       "|beforeDown|move:right||move:stop beforeUp"},
      {"Drive: a tie goes to the horizontal word", E::Drive, "m5,5|d5,5|m2,8|u2,8",
       "|beforeDown|move:left|move:stop beforeUp"},
      {"Drive: mostly down", E::Drive, "m5,5|d5,5|m6,1|m6,1|u6,1", "|beforeDown|move:down||move:stop beforeUp"},
      {"Drive: right then up", E::Drive, "m5,5|d5,5|m9,5|m9,15|u9,15",
       "|beforeDown|move:right|move:up|move:stop beforeUp"},
      {"Human: held still turns every frame", E::Human, "m5,5|d5,5||u5,5",
       "|beforeDown turn:(5,5,0)(0,0,0)|turn:(5,5,0)(0,0,0)|turn:(5,5,0)(0,0,0) beforeUp"},
      {"Human: a moving pointer does not turn", E::Human, "m5,5|d5,5|m15,5|m15.2,5|u15.2,5",
       "|beforeDown turn:(5,5,0)(0,0,0)||turn:(5,5,0)(-10.2,0,0)|turn:(5,5,0)(-10.2,0,0) beforeUp"},
      {"Joystick: still press", E::Joystick, "m5,5|d5,5||u5,5",
       "|beforeDown joy:(0,0,0)|joy:(0,0,0)|joy:(0,0,0) beforeUp"},
      {"Joystick: unit direction", E::Joystick, "m5,5|d5,5|m8,9|u8,9",
       "|beforeDown joy:(0,0,0)|joy:(0.6,0.8,0)|joy:(0.6,0.8,0) beforeUp"},
      {"Joystick: down and up in one frame", E::Joystick, "d5,5 u5,5", "beforeDown joy:(0,0,0) beforeUp"},
      {"Hand: movement since the last event", E::Hand, "m5,5|d5,5|m8,9|m10,9||u10,9",
       "|beforeDown|hand:(3,4,0)|hand:(2,0,0)|hand:(0,0,0)|hand:(0,0,0) beforeUp"},
      {"Hand: a tap is a click", E::Hand, "m5,5|d5,5|u5,5", "|beforeDown|click"},
      {"Hand: the origin is a real position", E::Hand, "m3,0|d3,0|m0,0|m2,0|u2,0",
       "|beforeDown|hand:(-3,0,0)|hand:(2,0,0)|hand:(0,0,0) beforeUp"},
      {"Hand: a new press starts from its own point", E::Hand, "d5,5|m6,5|u6,5|d20,20|m21,22|u21,22",
       "beforeDown|hand:(1,0,0)|hand:(0,0,0) beforeUp|beforeDown|hand:(1,2,0)|hand:(0,0,0) beforeUp"},
      {"Drag: no press, no movement", E::Drag, "m10,10|m13,10|m13,14", "||"},
      {"Drag: a press moves by frame from its own point", E::Drag, "m1,1|d1,1|m4,1|m4,5|u4,5|m9,9",
       "|beforeDown hand:(0,0,0)|hand:(3,0,0)|hand:(0,4,0)|hand:(0,0,0) beforeUp|"},
      {"Drag: a release is never a click", E::Drag, "m1,1|d1,1|u1,1", "|beforeDown hand:(0,0,0)|hand:(0,0,0) beforeUp"},
      {"Drag: no jump when the switch comes back on", E::Drag, "d5,5|off m50,50 u50,50|on d60,50|m62,50",
       "beforeDown hand:(0,0,0)||beforeDown hand:(0,0,0)|hand:(2,0,0)"},
      {"a release whose press was not seen is no click", E::None, "off d5,5|on|u5,5", "||"},
      {"switching off mid-press leaves no ghost press", E::Joystick, "m5,5|d5,5|off m9,5|on|m9,5|u9,5",
       "|beforeDown joy:(0,0,0)||||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some scripts end with the pointer still down, and that press must not reach the next case.
    engine::Input::Reset();
    PlayerInputController& controller = Make(c.type);
    Step();  // first seen in the frame after its creation
    EXPECT_EQ(Play(controller, c.script), c.events);
    // A controller left alive would hear the next case's input too and record into the same list.
    engine::DestroyNow(controller.gameObject());
  }
}

TEST_F(PlayerInputControllerTest, DragStartsFromThePressPointWhereverThePointerWasBefore) {
  // Parks the pointer far away before the controller exists. A press at 320 must then give a zero
  // movement, not 10 or 20, and the move to 321 gives 1. The script's empty first part is the
  // frame in which the controller is first seen.
  engine::Input::QueuePointerMove({300, 200});
  engine::Input::QueueFrameBreak();
  Step();
  PlayerInputController& controller = Make(EditorListOption::Drag);
  EXPECT_EQ(Play(controller, "|m310,200|d320,200|m321,200"), "||beforeDown hand:(0,0,0)|hand:(1,0,0)");
}

// The controller created last takes over `instance`. The listener that Make put on the first one
// does not appear on the second, so each controller has events of its own.
TEST_F(PlayerInputControllerTest, CreationSetsTheInstanceAndFreshEvents) {
  PlayerInputController& first = Make(EditorListOption::None);
  EXPECT_EQ(PlayerInputController::instance.Get(), &first);
  auto& second = engine::GameObject::Create("Other").AddComponent<PlayerInputController>();
  EXPECT_EQ(PlayerInputController::instance.Get(), &second);
  EXPECT_EQ(second.click.ListenerCount(), 0u);
  EXPECT_EQ(first.click.ListenerCount(), 1u);
}

}  // namespace
