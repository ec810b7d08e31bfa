#pragma once
#include <glm/glm.hpp>
#include <functional>
#include <string_view>

namespace engine {

enum class Key { F1, Escape, Space, Enter, Left, Right, Up, Down, R, P, Count };

/// Pointer (mouse or primary touch) and keys as sampled at the start of the frame.
///
/// Screen points are in pixels with the origin at the bottom-left corner, y up. Events come
/// from the window or from a script (tests, autoplay) through the Queue* calls; each queued
/// `FrameBreak` makes the following events wait for the next frame, so a scripted tap is
/// "down, break, up".
class Input {
 public:
  static glm::vec2 PointerPosition();
  static bool PointerHeld();
  /// The pointer went down during this frame.
  static bool PointerPressed();
  static bool PointerReleased();
  /// The press being held, or released this frame, landed on an interface element
  /// (`PointerOverUi` at the moment of the press): it belongs to the interface, not to the scene,
  /// even once the element it pressed has gone.
  static bool PressBeganOnUi();
  /// [Units: px] Pointer movement during this frame; a press counts from where it lands, so a
  /// touch away from the last pointer position is no movement.
  static glm::vec2 PointerDelta();
  /// Named motion axes: "Mouse X", "Mouse Y" (pointer movement this frame, in pixels times
  /// 0.1, as a mouse-look axis); unknown names read 0.
  static float GetAxis(std::string_view name);
  static bool KeyHeld(Key key);
  static bool KeyPressed(Key key);
  static bool KeyReleased(Key key);

  static void QueuePointerDown(glm::vec2 position);
  static void QueuePointerUp(glm::vec2 position);
  static void QueuePointerMove(glm::vec2 position);
  static void QueueKey(Key key, bool down);
  static void QueueFrameBreak();
  /// Down this frame, up the next.
  static void QueueTap(glm::vec2 position);

  /// Whether the pointer is over an interface element, so a press there must not reach the 3D
  /// scene. The UI layer installs the test; without one nothing is over the interface.
  static bool PointerOverUi();
  static void SetUiHitTest(std::function<bool(glm::vec2 screenPoint)> test);
  /// A second test for a layer drawn over the interface (the diagnostics screen), asked besides
  /// the UI layer's own; empty to remove it.
  static void SetOverlayHitTest(std::function<bool(glm::vec2 screenPoint)> test);

  /// Frame step 1: applies the queued events up to the next frame break.
  static void Sample();
  static void Reset();
};

}  // namespace engine
