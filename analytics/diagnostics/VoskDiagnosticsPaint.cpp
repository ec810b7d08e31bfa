// Dear ImGui drawing of the diagnostics screen; without a window there is nothing to draw on.
#include "analytics/diagnostics/VoskDiagnosticsScreen.h"

#if HERD_WINDOW
#include <imgui.h>

#include <algorithm>

#include "engine/Application.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/UiRenderer.h"

void VoskDiagnosticsScreen::AttachPainter() {
  // Without a scene renderer no listener is added; the screen object exists but is not drawn.
  auto* renderer = engine::Application::Current().FindService<engine::SceneRenderer>();
  if (!renderer) return;
  renderer->PaintUi.AddListener(*this, [this](engine::UiRenderer&) { Paint(); });
}

void VoskDiagnosticsScreen::Paint() {
  const ImGuiIO& io = ImGui::GetIO();
  // Position and size apply to the next Begin, so they must come before it. Setting them on every
  // paint keeps the window covering a display that changes size.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.08f, 0.09f, 0.12f, 1.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
  if (ImGui::Begin("##VoskDiagnostics", nullptr, flags)) {
    // One layout for phones held upright and desktop windows: text grows with the short side.
    const float scale = std::max(1.0f, std::min(io.DisplaySize.x, io.DisplaySize.y) / 720.0f);
    // A short side of 1080 gives a scale of 1.5, while 600 stays at 1 instead of 0.83. This must
    // come before GetFrameHeight, whose result follows the scaled font.
    ImGui::SetWindowFontScale(scale);
    const float buttonHeight = ImGui::GetFrameHeight() * 1.6f;

    ImGui::TextUnformatted(Header().c_str());
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - buttonHeight);
    bool close = ImGui::Button("X", ImVec2(buttonHeight, buttonHeight));
    ImGui::Separator();

    if (ImGui::BeginTabBar("##tabs")) {
      for (const char* name : {"INFO", "EVENTS"}) {
        if (ImGui::BeginTabItem(name)) {
          // ImGui holds the tab selection and tab_ follows it, so ActivateTab runs only when the
          // selected tab differs.
          if (tab_ != name) ActivateTab(name);
          ImGui::EndTabItem();
        }
      }
      ImGui::EndTabBar();
    }

    auto table = [](const char* id, const std::vector<Row>& rows) {
      // EndTable may be called only when BeginTable returned true, hence the early return.
      if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) return;
      for (const Row& row : rows) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(row.title.c_str());
        ImGui::TableNextColumn();
        // The value goes through "%s" so that a percent sign in a key or a server answer is
        // printed, not read as a format.
        ImGui::TextWrapped("%s", row.value.c_str());
      }
      ImGui::EndTable();
    };
    if (tab_ == "INFO") {
      table("##info", InfoRows());
      ImGui::Spacing();
      ImGui::TextUnformatted("Analytics queue");
      table("##queue", QueueRows());
    } else {
      const ImVec2 size(-1, buttonHeight);
      if (ImGui::Button("(!)_START_EVENT_DEBUG_(!)", size)) StartEventDebug();
      if (ImGui::Button("(!)_FINISH_EVENT_DEBUG_(!)", size)) FinishEventDebug();
      if (ImGui::Button("(!)_CUSTOM_EVENT_DEBUG_(!)", size)) CustomEventDebug();
      // Read after the buttons, so the result of a press shows in the same paint.
      const std::string feedback = Feedback();
      if (!feedback.empty()) {
        ImGui::Spacing();
        ImGui::TextWrapped("%s", feedback.c_str());
      }
    }
    // The press was only noted at the button; acting on it here lets all widgets of this paint be
    // submitted first.
    if (close) Close();
  }
  // ImGui requires End even when Begin returned false, and the pushed colour must be popped on
  // both paths.
  ImGui::End();
  ImGui::PopStyleColor();
}

#else

// OnCreate calls AttachPainter in every build, so a build without a window still needs a body for
// it.
void VoskDiagnosticsScreen::AttachPainter() {}
void VoskDiagnosticsScreen::Paint() {}

#endif
