/*
 * Polls the pointer once a frame and turns a press into events through the scheme that `type`
 * selects. OnFrame records the press, runs the scheme, then handles the release, and that order
 * matters. The schemes share `_down`, the press point, and `_evtPresent`, which they set when the
 * press counts as a movement and which decides how the release is reported.
 */
#include "input/PlayerInputController.h"

#include <cmath>

#include "engine/Input.h"

HERD_REGISTER_COMPONENT(PlayerInputController);

const std::vector<std::pair<std::string_view, EditorListOption>>& engine::EnumNames<EditorListOption>::Names() {
  static const std::vector<std::pair<std::string_view, EditorListOption>> names = {
      {"None", EditorListOption::None},         {"Human", EditorListOption::Human},
      {"Drive", EditorListOption::Drive},       {"Joystick", EditorListOption::Joystick},
      {"Hand", EditorListOption::Hand},         {"Drag", EditorListOption::Drag}};
  return names;
}

namespace {

bool Same(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = a - b;
  // Compares the squared distance, so points less than 0.00001 pixels apart count as the same.
  return glm::dot(d, d) < 1e-10f;
}

}  // namespace

void PlayerInputController::Describe(engine::FieldList<PlayerInputController>& f) {
  f.Field("type", &PlayerInputController::type).Field("inputStart", &PlayerInputController::inputStart);
}

void PlayerInputController::OnCreate() {
  instance = *this;
  // Assigning fresh events drops their listeners, so subscribe only after OnCreate has run.
  beforeDown = {};
  beforeUp = {};
  click = {};
  move = {};
  turn = {};
  joy = {};
  hand = {};
}

void PlayerInputController::Forget() {
  _mouseDown = false;
  _evtPresent = false;
  hasLastPosition = false;
  lastPosition = lastDirection = glm::vec3(0);
}

void PlayerInputController::OnFrame() {
  if (!inputStart) {
    // A press that goes on while the switch is off may end unseen: never hold on to it.
    Forget();
    return;
  }
  const glm::vec2 p = engine::Input::PointerPosition();
  const glm::vec3 pointer(p.x, p.y, 0);
  const bool released = engine::Input::PointerReleased();
  if (engine::Input::PointerPressed()) {
    _down = pointer;
    _mouseDown = true;
    _evtPresent = false;
    beforeDown.Raise();
  }
  // The scheme runs before the release is handled, so a movement in the last frame still counts
  // and the press does not end as a click.
  switch (type) {
    case EditorListOption::None: break;
    case EditorListOption::Human: Human(pointer); break;
    case EditorListOption::Drive: Drive(released); break;
    case EditorListOption::Joystick: Joystick(pointer); break;
    case EditorListOption::Hand: Hand(pointer); break;
    case EditorListOption::Drag: Drag(pointer); break;
  }
  // A release of a press this controller never saw is not a tap.
  if (released && _mouseDown) {
    // Joystick and Drag set the flag in each pressed frame, so a press spent under them ends with
    // `beforeUp`; a press spent under None ends with `click`.
    if (_evtPresent) beforeUp.Raise();
    else click.Raise();
    _mouseDown = false;
    hasLastPosition = false;
    lastPosition = lastDirection = glm::vec3(0);
  }
}

void PlayerInputController::Human(const glm::vec3& pointer) {
  if (!_mouseDown) return;
  const float ax = engine::Input::GetAxis("Mouse X"), ay = engine::Input::GetAxis("Mouse Y");
  // Both axes must be within the threshold: 0.03 and 0.04 raise the event, 0.03 and 0.06 do not.
  if (std::abs(ax) > kStill || std::abs(ay) > kStill) return;
  _evtPresent = true;
  turn.Raise(_down, _down - pointer);
}

void PlayerInputController::Drive(bool released) {
  if (!_mouseDown) return;
  const float ax = engine::Input::GetAxis("Mouse X"), ay = engine::Input::GetAxis("Mouse Y");
  std::string word;
  // A tie counts as horizontal, so axes of 0.2 and -0.2 give "right". Two zero axes leave the word
  // empty.
  const bool horizontal = std::abs(ax) >= std::abs(ay);
  if (ax < 0 && horizontal) word = "left";
  if (ax > 0 && horizontal) word = "right";
  if (ay < 0 && !horizontal) word = "down";
  if (ay > 0 && !horizontal) word = "up";
  if (!word.empty()) _evtPresent = true;
  // Until the press has moved the word is "stop", which matches the initial `_direction` and so
  // raises nothing. After a movement, a still frame leaves the word empty and the last direction
  // stands until the release.
  if (!_evtPresent || released) word = "stop";
  if (!word.empty() && word != _direction) {
    _direction = word;
    move.Raise(_direction);
  }
}

void PlayerInputController::Joystick(const glm::vec3& pointer) {
  if (!_mouseDown) return;
  _evtPresent = true;
  const glm::vec3 d = pointer - _down;
  const float length = glm::length(d);
  // For a press at (100, 100) and a pointer at (103, 104) the offset is (3, 4), its length 5 and
  // the result (0.6, 0.8, 0). A pointer still on the press point gives zero instead of a division
  // by zero.
  joy.Raise(length > 1e-5f ? d / length : glm::vec3(0));
}

void PlayerInputController::Hand(const glm::vec3& pointer) {
  // A pointer back on the press point is skipped without updating `lastPosition`, so the next
  // event covers the whole way. From a press at x = 100, moving to 110, 100 and then 95 raises 10,
  // nothing, and -15.
  if (!_mouseDown || Same(pointer, _down)) return;
  if (!hasLastPosition) {
    lastPosition = _down;
    hasLastPosition = true;
  }
  const glm::vec3 d = pointer - lastPosition;
  _evtPresent = true;
  lastPosition = pointer;
  lastDirection = d;
  hand.Raise(d);
}

void PlayerInputController::Drag(const glm::vec3& pointer) {
  // Only while pressed: a pointer that merely passes over the screen steers nothing.
  if (!_mouseDown) return;
  _evtPresent = true;
  hand.Raise(pointer - _down);
  // Here `_down` serves as the previous position, not the press point. In the frame of the press
  // it equals the pointer, so that event carries a zero vector.
  _down = pointer;
}
