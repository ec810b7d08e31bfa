/*
 * Runs Dear ImGui without a window by keeping one frame open from constructor to destructor, so
 * painters can write into the background draw list at any time in between. Each method first makes
 * its own context current, because ImGui works on one global context and several instances may
 * take turns.
 */
#include "engine/render/HeadlessUi.h"

#include <imgui.h>

namespace engine {

HeadlessUi::HeadlessUi(glm::vec2 displaySize) {
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Null names stop ImGui from reading or writing its settings and log files on disk.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = {displaySize.x, displaySize.y};
  io.DeltaTime = 1.0f / 60.0f;
  fonts_.Regular.push_back({13, io.Fonts->AddFontDefault()});
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);  // bakes the atlas; no texture made
  ImGui::NewFrame();
}

HeadlessUi::~HeadlessUi() {
  ImGui::SetCurrentContext(context_);
  ImGui::EndFrame();
  ImGui::DestroyContext(context_);
}

UiPainter HeadlessUi::Painter() const {
  ImGui::SetCurrentContext(context_);
  return UiPainter(ImGui::GetBackgroundDrawList(), &fonts_);
}

const ImDrawList& HeadlessUi::List() const {
  ImGui::SetCurrentContext(context_);
  return *ImGui::GetBackgroundDrawList();
}

void HeadlessUi::NextFrame() {
  ImGui::SetCurrentContext(context_);
  ImGui::Render();
  ImGui::NewFrame();
}

}  // namespace engine
