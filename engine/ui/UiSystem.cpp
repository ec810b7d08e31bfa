/*
 * Runs the interface's per-frame work: it lays out rows, finds what lies under the pointer and
 * turns a press and release into a click. The constructor hooks this into two frame stages and
 * gives Input a hit test. Hit tests share one draw-order walk with painting, so what is drawn last
 * is also what is hit first. A press is remembered between frames in pressed_ until the release.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <vector>

#include "engine/Input.h"
#include "engine/Transform.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiRow.h"
#include "engine/ui/UiWideLayout.h"
#include "engine/ui/UiToggle.h"

namespace engine {
namespace {

bool Usable(const Component* c) { return c && c->Enabled(); }

// A disabled button or toggle does not catch by itself, but an enabled image on the same object
// still can.
bool CatchesPointer(const GameObject& go) {
  if (Usable(go.GetComponent<UiButton>()) || Usable(go.GetComponent<UiToggle>())) return true;
  const UiImage* image = go.GetComponent<UiImage>();
  return Usable(image) && image->catchesPointer;
}

void Visit(const GameObject& go, const std::function<void(UiRect&)>& visit) {
  go.Walk(false, [&](const GameObject& node) {
    if (UiRect* rect = node.GetComponent<UiRect>()) visit(*rect);
    return true;
  });
}

}  // namespace

UiSystem::UiSystem() {
  Application& app = Application::Current();
  inputHook_ = app.AddStageHook(FrameStage::Input, [this] {
    LayoutRows();
    TakePointer();
  });
  layoutHook_ = app.AddStageHook(FrameStage::CameraPlacement, [this] { LayoutRows(); });
  Input::SetUiHitTest([this](glm::vec2 p) { return HitTest(p) != nullptr; });
}

UiSystem::~UiSystem() {
  // Input's callback holds this object's pointer, so it is cleared whether or not the application
  // still exists; the stage hooks can be removed only while it does.
  Input::SetUiHitTest(nullptr);
  if (Application::Exists()) {
    Application::Current().RemoveStageHook(inputHook_);
    Application::Current().RemoveStageHook(layoutHook_);
  }
}

void UiSystem::ForEachInDrawOrder(const std::function<void(UiRect&)>& visit) const {
  // Kept between calls so a frame's painting and hit tests allocate nothing; a visit that walks
  // the order again (a hit test while painting) gets a list of its own.
  std::vector<UiCanvas*> canvases = std::move(canvasScratch_);
  canvases.clear();
  Application::Current().ForEachActive<UiCanvas>([&](UiCanvas& canvas) {
    // A canvas inside another is drawn as part of the outer one.
    bool nested = false;
    // The outer canvas's walk already reaches everything below it, so listing a nested canvas too
    // would visit its elements twice.
    for (Transform* t = canvas.transform().Parent(); t && !nested; t = t->Parent())
      nested = t->gameObject().GetComponent<UiCanvas>() != nullptr;
    if (!nested) canvases.push_back(&canvas);
  });
  // Stable, by hand: std::stable_sort would take a buffer from the heap on every call.
  for (size_t i = 1; i < canvases.size(); ++i)
    for (size_t j = i; j > 0 && canvases[j]->sortOrder < canvases[j - 1]->sortOrder; --j)
      std::swap(canvases[j], canvases[j - 1]);
  for (UiCanvas* canvas : canvases) Visit(canvas->gameObject(), visit);
  // A nested walk has left its own list here by now; the outer one replaces it, and the storage
  // serves the next call.
  canvasScratch_ = std::move(canvases);
}

UiRect* UiSystem::HitTest(glm::vec2 screenPoint) const {
  UiRect* top = nullptr;
  // The order is back to front, so each later match replaces the earlier one and the last is the
  // topmost.
  ForEachInDrawOrder([&](UiRect& rect) {
    if (CatchesPointer(rect.gameObject()) && rect.ScreenRect().Contains(screenPoint)) top = &rect;
  });
  return top;
}

std::vector<UiRect*> UiSystem::HitAll(glm::vec2 screenPoint) const {
  std::vector<UiRect*> hits;
  ForEachInDrawOrder([&](UiRect& rect) {
    if (CatchesPointer(rect.gameObject()) && rect.ScreenRect().Contains(screenPoint)) hits.push_back(&rect);
  });
  std::reverse(hits.begin(), hits.end());
  return hits;
}

Component* UiSystem::PressTargetAt(glm::vec2 screenPoint) const {
  UiRect* hit = HitTest(screenPoint);
  // Pressing an icon inside a button finds the button by climbing from the icon. A disabled button
  // or toggle is passed over in favour of one higher up. The canvas's own object is still tried
  // before the climb stops there.
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->Parent()) {
    GameObject& go = t->gameObject();
    if (UiButton* button = go.GetComponent<UiButton>(); Usable(button)) return button;
    if (UiToggle* toggle = go.GetComponent<UiToggle>(); Usable(toggle)) return toggle;
    if (go.GetComponent<UiCanvas>()) break;
  }
  return nullptr;
}

void UiSystem::LayoutRows() {
  // Rows read their rects' sizes, which a wide place may have changed.
  Application::Current().ForEachActive<UiWideLayout>([](UiWideLayout& wide) { wide.Apply(); });
  Application::Current().ForEachActive<UiRow>([](UiRow& row) { row.Layout(); });
}

void UiSystem::TakePointer() {
  const glm::vec2 at = Input::PointerPosition();
  // A press on nothing stores null, so a later release over a button does not click it. The press
  // is handled before the release, so a tap that begins and ends within one frame still counts.
  if (Input::PointerPressed()) pressed_ = PressTargetAt(at);
  if (!Input::PointerReleased()) return;
  Component* target = pressed_.Get();
  // The press is used up before the click runs its listeners, and also when the release lands
  // elsewhere.
  pressed_ = nullptr;
  // Only the ends of the gesture are compared: sliding off the button and back before letting go
  // still clicks.
  if (!target || PressTargetAt(at) != target) return;
  if (auto* button = dynamic_cast<UiButton*>(target)) button->Click();
  else if (auto* toggle = dynamic_cast<UiToggle*>(target)) toggle->Click();
}

}  // namespace engine
