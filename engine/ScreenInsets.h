#pragma once

namespace engine {

/// Bands along the screen's edges that something of the device covers (a notch, rounded
/// corners, a home indicator): the interface keeps its controls out of them. All zero on a
/// desktop window. [Units: pixels of whatever the owner says; the application holds screen
/// pixels]
struct ScreenInsets {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;

  bool operator==(const ScreenInsets&) const = default;
};

}  // namespace engine
