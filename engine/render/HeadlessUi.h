#pragma once
#include <glm/vec2.hpp>

#include "engine/render/UiFontSet.h"
#include "engine/render/UiPainter.h"

struct ImGuiContext;
struct ImDrawList;

namespace engine {

/// A Dear ImGui context with its built-in font baked and no window, backend or GL: a painter
/// taken from it writes into its draw list as in the game, so what ImGui makes of the painter's
/// calls can be checked (and fuzzed) anywhere. Owns its context; one frame is open for its whole
/// life.
class HeadlessUi {
 public:
  explicit HeadlessUi(glm::vec2 displaySize = {1080, 1920});
  ~HeadlessUi();
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  UiPainter Painter() const;
  /// The draw list the painter fills.
  const ImDrawList& List() const;
  /// Ends the frame (ImGui builds its draw data) and opens the next, on an empty list.
  void NextFrame();

 private:
  ImGuiContext* context_ = nullptr;
  UiFontSet fonts_;
};

}  // namespace engine
