#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

/// The control scheme of PlayerInputController.
enum class EditorListOption { None = 0, Human = 1, Drive = 2, Joystick = 3, Hand = 4, Drag = 5 };

template <>
struct engine::EnumNames<EditorListOption> {
  static const std::vector<std::pair<std::string_view, EditorListOption>>& Names();
};

using ClickEvt = engine::Event<>;
/// "left", "right", "up", "down" or "stop".
using MoveEvt = engine::Event<const std::string&>;
/// The press point and the press point minus the pointer.
using TurnEvt = engine::Event<glm::vec3, glm::vec3>;
using JoystickEvt = engine::Event<glm::vec3>;
using HandEvt = engine::Event<glm::vec3>;

/// Turns the primary pointer (a touch, the left mouse button) into movement events for runner
/// games; it moves nothing itself. Positions are screen pixels (origin bottom-left, z = 0).
///
/// Each frame, while `inputStart` is on: a press that began raises `beforeDown`; then the scheme
/// of `type` raises its event; then a release ends the press with `beforeUp` when the press raised
/// a movement event and `click` otherwise. A press and release in one frame do all three in that
/// frame. A release whose press the controller never saw (it began before `inputStart` was on)
/// raises nothing; turning `inputStart` off forgets the press in progress.
///
/// Schemes: Human raises `turn` while the pointer is held nearly still (|axis| <= 0.05); Drive
/// raises `move` when the dominant drag direction changes ("stop" on the release); Joystick raises
/// `joy` every pressed frame with the unit direction from the press point; Hand raises `hand` with
/// the movement since its last event; Drag raises `hand` every pressed frame with the movement
/// since the frame before (none in the frame of the press). Drag moves nothing without a press: a
/// mouse passing over the window is no drag.
///
/// Main thread only.
class PlayerInputController : public engine::Component {
 public:
  /// The last controller created.
  static inline engine::Ref<PlayerInputController> instance;

  EditorListOption type = EditorListOption::None;
  /// Master switch: while off nothing is read or raised.
  bool inputStart = false;

  engine::Event<> beforeDown;
  engine::Event<> beforeUp;
  ClickEvt click;
  MoveEvt move;
  TurnEvt turn;
  JoystickEvt joy;
  HandEvt hand;

  /// [Limit: > 0] Still threshold of the Human scheme on each pointer axis.
  static constexpr float kStill = 0.05f;

  static void Describe(engine::FieldList<PlayerInputController>& f);

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  void Human(const glm::vec3& pointer);
  void Drive(bool released);
  void Joystick(const glm::vec3& pointer);
  void Hand(const glm::vec3& pointer);
  void Drag(const glm::vec3& pointer);
  void Forget();

  glm::vec3 _down{0};
  glm::vec3 lastPosition{0};
  /// Whether `lastPosition` holds a position: (0, 0) is a real pointer position.
  bool hasLastPosition = false;
  glm::vec3 lastDirection{0};
  bool _mouseDown = false;
  bool _evtPresent = false;
  std::string _direction = "stop";
};
