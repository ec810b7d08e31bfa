/*
 * Turns queued pointer and key events into a per-frame snapshot. The Queue calls only append;
 * Sample, called once at the start of a frame, clears the last frame's presses and releases and
 * applies events up to a break. The query functions read the one shared state, so their answers
 * hold until the next Sample or Reset.
 */
#include "engine/Input.h"

#include <deque>

namespace engine {
namespace {

enum class Kind { Down, Up, Move, KeyDown, KeyUp, Break };
struct Pending {
  Kind kind;
  glm::vec2 position{0};
  Key key = Key::Count;
};

struct State {
  std::deque<Pending> queue;
  glm::vec2 position{0};
  glm::vec2 previous{0};
  bool held = false, pressed = false, released = false;
  /// The press being held (or released this frame) landed on the interface.
  bool pressOnUi = false;
  // Indexed by key value; Key::Count is the size and not a valid index.
  bool keys[static_cast<int>(Key::Count)] = {};
  bool keysPressed[static_cast<int>(Key::Count)] = {};
  bool keysReleased[static_cast<int>(Key::Count)] = {};
};

State& S() {
  static State state;
  return state;
}

}  // namespace

glm::vec2 Input::PointerPosition() { return S().position; }
bool Input::PointerHeld() { return S().held; }
bool Input::PointerPressed() { return S().pressed; }
bool Input::PointerReleased() { return S().released; }
bool Input::PressBeganOnUi() { return S().pressOnUi; }
glm::vec2 Input::PointerDelta() { return S().position - S().previous; }

// A move from x = 100 to x = 130 within one frame reads as 3 on "Mouse X".
float Input::GetAxis(std::string_view name) {
  if (name == "Mouse X") return PointerDelta().x * 0.1f;
  if (name == "Mouse Y") return PointerDelta().y * 0.1f;
  return 0;
}

bool Input::KeyHeld(Key key) { return S().keys[static_cast<int>(key)]; }
bool Input::KeyPressed(Key key) { return S().keysPressed[static_cast<int>(key)]; }
bool Input::KeyReleased(Key key) { return S().keysReleased[static_cast<int>(key)]; }

void Input::QueuePointerDown(glm::vec2 p) { S().queue.push_back({Kind::Down, p}); }
void Input::QueuePointerUp(glm::vec2 p) { S().queue.push_back({Kind::Up, p}); }
void Input::QueuePointerMove(glm::vec2 p) { S().queue.push_back({Kind::Move, p}); }
void Input::QueueKey(Key key, bool down) { S().queue.push_back({down ? Kind::KeyDown : Kind::KeyUp, {}, key}); }
void Input::QueueFrameBreak() { S().queue.push_back({Kind::Break}); }
void Input::QueueTap(glm::vec2 p) {
  QueuePointerDown(p);
  // Without the break, press and release would both show in the same frame.
  QueueFrameBreak();
  QueuePointerUp(p);
}

void Input::Sample() {
  State& s = S();
  s.previous = s.position;
  // Cleared only when the pointer was already up before this frame, so the frame of the release
  // still knows where its press began.
  if (!s.held) s.pressOnUi = false;
  s.pressed = s.released = false;
  for (auto& k : s.keysPressed) k = false;
  for (auto& k : s.keysReleased) k = false;
  while (!s.queue.empty()) {
    Pending e = s.queue.front();
    s.queue.pop_front();
    switch (e.kind) {
      // Later events stay queued for the next Sample.
      case Kind::Break: return;
      case Kind::Down:
        // A touch lands where it lands: the jump to it is not movement of the pointer.
        if (!s.held) s.previous = e.position;
        // Set before the interface test below, which reads the stored position.
        s.position = e.position;
        if (!s.held) {
          s.pressed = true;
          // Judged against the interface as it was drawn, before this frame's clicks hide or
          // show anything: a button released in its press frame keeps its press.
          s.pressOnUi = PointerOverUi();
        }
        s.held = true;
        break;
      case Kind::Up:
        s.position = e.position;
        // An up without a press before it moves the pointer but is no release. Down and up without
        // a break between them set both flags.
        if (s.held) s.released = true;
        s.held = false;
        break;
      case Kind::Move: s.position = e.position; break;
      case Kind::KeyDown:
        // A repeated key-down while the key is held is not a new press.
        if (!s.keys[int(e.key)]) s.keysPressed[int(e.key)] = true;
        s.keys[int(e.key)] = true;
        break;
      case Kind::KeyUp:
        if (s.keys[int(e.key)]) s.keysReleased[int(e.key)] = true;
        s.keys[int(e.key)] = false;
        break;
    }
  }
}

namespace {
// Kept apart from State, so Reset leaves the installed tests in place.
std::function<bool(glm::vec2)>& UiTest() {
  static std::function<bool(glm::vec2)> test;
  return test;
}
std::function<bool(glm::vec2)>& OverlayTest() {
  static std::function<bool(glm::vec2)> test;
  return test;
}
}  // namespace

bool Input::PointerOverUi() {
  // Each test is checked first, because calling an empty std::function throws.
  return (UiTest() && UiTest()(S().position)) || (OverlayTest() && OverlayTest()(S().position));
}
void Input::SetOverlayHitTest(std::function<bool(glm::vec2)> test) { OverlayTest() = std::move(test); }
void Input::SetUiHitTest(std::function<bool(glm::vec2)> test) { UiTest() = std::move(test); }

void Input::Reset() { S() = State{}; }

}  // namespace engine
