#pragma once

namespace engine {

class SceneRenderer;
class UiRenderer;

/// Draws the interface elements (UiCanvas and the UiRect objects under it) with the UI
/// renderer, back to front in UiSystem's draw order, on the background layer:
/// - UiImage: its sprite stretched over the rect and tinted by its colour; without a sprite a
///   plain rectangle of that colour (a panel);
/// - UiButton: its object's image (a light rounded plate when it has none), darker while the
///   pointer holds it, faded when not interactable;
/// - UiToggle: with a `checkmark` its images show the state; without, a switch at the left of
///   its rect (knob right and green when on, left and grey when off) and the object's own text,
///   if any, as its label to the right of the switch;
/// - UiText: its text inside the rect by its alignment, wrapped to the rect's width.
/// Sizes follow the canvas's scale, so one layout serves phone portrait and desktop windows.
/// Sprites are read once per path through UiRenderer::LoadTexture.
class UiPaint {
 public:
  /// Paints every shown element now; call inside a UI frame.
  static void PaintAll(UiRenderer& ui);
  /// Paints the interface in every frame the renderer draws; returns the PaintUi listener's id.
  static int Install(SceneRenderer& renderer);
};

}  // namespace engine
