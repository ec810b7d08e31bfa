/*
 * Plays scripts of pointer events into the static Input queue and compares the state after each
 * Sample() with a short string. A frame break ends one frame's events, so one Sample() consumes
 * the events up to the next break and later calls see the rest. The queue is shared by the whole
 * process, hence the Reset() before each case and after the last.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Input.h"

namespace {

using engine::Input;

// Each frame's pointer state as "held pressed released", then the axes in pixels.
std::string State() {
  // The axes read a tenth of the pixel movement, so 3 pixels give 0.3 and print as 3.
  return std::to_string(int(Input::PointerHeld())) + std::to_string(int(Input::PointerPressed())) +
         std::to_string(int(Input::PointerReleased())) + " " + std::to_string(int(Input::GetAxis("Mouse X") * 10)) +
         "," + std::to_string(int(Input::GetAxis("Mouse Y") * 10));
}

TEST(InputTest, PointerEdgesAndAxesArriveFramePerFrame) {
  struct Event { char kind; float x, y; };  // 'd'own, 'u'p, 'm'ove, '|' frame break
  struct Case { const char* name; std::vector<Event> events; std::vector<std::string> frames; };
  const Case cases[] = {
      {"down and up in one frame", {{'d', 4, 4}, {'u', 4, 4}}, {"011 0,0", "000 0,0"}},
      {"a tap over two frames", {{'d', 4, 4}, {'|', 0, 0}, {'u', 6, 4}}, {"110 0,0", "001 2,0", "000 0,0"}},
      {"a drag", {{'m', 10, 10}, {'|', 0, 0}, {'d', 10, 10}, {'|', 0, 0}, {'m', 13, 6}, {'|', 0, 0}, {'u', 13, 6}},
       {"000 10,10", "110 0,0", "100 3,-4", "001 0,0"}},
      // The window reports a lost focus or a cancelled touch as an up: the press ends once.
      {"a second up is no second release", {{'d', 1, 1}, {'|', 0, 0}, {'u', 1, 1}, {'|', 0, 0}, {'u', 1, 1}},
       {"110 0,0", "001 0,0", "000 0,0"}},
      {"a touch away from the pointer lands without moving", {{'m', 5, 5}, {'|', 0, 0}, {'d', 50, 9}, {'m', 53, 9}},
       {"000 5,5", "110 3,0"}},
      {"a second down is no second press", {{'d', 1, 1}, {'|', 0, 0}, {'d', 2, 1}}, {"110 0,0", "100 1,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input::Reset();
    for (const Event& e : c.events) {
      if (e.kind == 'd') Input::QueuePointerDown({e.x, e.y});
      if (e.kind == 'u') Input::QueuePointerUp({e.x, e.y});
      if (e.kind == 'm') Input::QueuePointerMove({e.x, e.y});
      if (e.kind == '|') Input::QueueFrameBreak();
    }
    // A script may list one frame more than its events fill: that sample finds the queue empty and
    // shows that pressed and released last a single frame.
    for (const std::string& expected : c.frames) {
      Input::Sample();
      EXPECT_EQ(State(), expected);
    }
  }
  Input::Reset();
}

}  // namespace
