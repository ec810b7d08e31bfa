#pragma once
#include <cstdint>
#include <functional>

namespace engine {

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle };

/// A press, release or motion of the pointer, in window coordinates (origin top left, the units
/// of the window's size, not of its drawable pixels). The first finger on a touch screen is the
/// primary pointer too; `Touch` tells them apart.
struct PointerEvent {
  float X = 0;
  float Y = 0;
  PointerButton Button = PointerButton::Primary;
  bool Touch = false;
};

/// What the window reports while it pumps its events. Any hook may be empty. Hooks run on the
/// main thread, inside `Window::PumpEvents`, in the order SDL delivered the events.
struct WindowHooks {
  std::function<void(const PointerEvent&)> PointerDown;
  std::function<void(const PointerEvent&)> PointerUp;
  /// Motion of the mouse, pressed or not, and of the first finger while it is down.
  std::function<void(const PointerEvent&)> PointerMove;
  /// An SDL keycode (SDLK_*); held-key repeats are not reported.
  std::function<void(int keycode)> KeyDown;
  std::function<void(int keycode)> KeyUp;
  /// The user asked to close the window.
  std::function<void()> Quit;
  /// The new size, in window coordinates.
  std::function<void(int width, int height)> Resize;
  /// The window stopped receiving the keyboard (another window, a call, the home screen).
  std::function<void()> FocusLost;
  /// The window is no longer seen: minimised, or its browser tab hidden.
  std::function<void()> Hidden;
};

}  // namespace engine
