#pragma once
#include <functional>
#include <vector>
#include <glm/glm.hpp>
#include <vector>

#include "engine/Application.h"
#include "engine/Ref.h"

namespace engine {

class UiCanvas;
class UiRect;

/// The interface's engine side: lays out rows, takes the pointer for buttons and toggles, and
/// tells the input layer which presses land on the interface. Created by the first canvas or
/// element; drawing is someone else's (it walks `ForEachInDrawOrder`).
///
/// Pointer rule (as phones do): a press picks the topmost element catching the pointer and the
/// button or toggle on it or on its nearest parent; the release clicks that button or flips that
/// toggle if the release lands on the same one. Presses on the interface never reach the 3D
/// scene (`Input::PointerOverUi`). Both run in FrameStage::Input; rows are laid out first, and
/// again in FrameStage::CameraPlacement, after the frame's updates and before drawing.
class UiSystem final : public Service {
 public:
  UiSystem();
  ~UiSystem() override;

  /// Every element (object with a UiRect) active in the hierarchy under an active canvas, back
  /// to front: canvases by sort order, then creation order; within a canvas, parents before
  /// children and siblings in order.
  void ForEachInDrawOrder(const std::function<void(UiRect&)>& visit) const;
  /// The topmost element that catches the pointer at a screen point, or nullptr.
  UiRect* HitTest(glm::vec2 screenPoint) const;
  /// Every element that catches the pointer at a screen point, front to back.
  std::vector<UiRect*> HitAll(glm::vec2 screenPoint) const;
  /// The button or toggle (as a component) that a tap at a screen point would press, or
  /// nullptr. Non-interactable ones are returned too: they keep the tap but do not act.
  Component* PressTargetAt(glm::vec2 screenPoint) const;
  /// Puts every rect with a wide place where the screen asks, then lays out every row.
  void LayoutRows();

 private:
  void TakePointer();

  Ref<Component> pressed_;
  mutable std::vector<UiCanvas*> canvasScratch_;
  int inputHook_ = 0;
  int layoutHook_ = 0;
};

}  // namespace engine
