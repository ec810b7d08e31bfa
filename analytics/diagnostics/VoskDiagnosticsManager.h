#pragma once
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

/// Opens the hidden diagnostics screen after a sequence of taps in the screen's corners.
///
/// The screen is cut into a grid of slices, `longSideSlices` along its longer side and
/// `shortSideSlices` along the shorter; only the top-left, top-right and bottom-left corner
/// slices count. Each press of the sequence must land in its corner within `maxInterval`
/// (unscaled time) of the previous one; a press elsewhere, or a longer pause, starts the count
/// again (the press itself may then be the sequence's first). Watches presses only while the
/// screen is closed. Main thread only.
class VoskDiagnosticsManager : public engine::Component {
 public:
  enum class Corner { TopLeft, TopRight, BottomLeft };

  /// The corners to tap, in order ("TopLeft", "TopRight", "BottomLeft").
  std::vector<Corner> sequence{Corner::TopLeft, Corner::TopRight, Corner::TopLeft, Corner::TopRight, Corner::BottomLeft};
  /// [Limit: >= 1] Slices along the screen's shorter side.
  int shortSideSlices = 4;
  /// [Limit: >= 1] Slices along the screen's longer side.
  int longSideSlices = 7;
  /// [Units: s] [Limit: > 0] Longest pause between two taps of the sequence.
  float maxInterval = 1.0f;
  /// The screen's template, instantiated when the sequence is complete.
  engine::TemplateRef screen;

  /// The counted corner slice that `point` (screen pixels, origin bottom left) falls in.
  static std::optional<Corner> CornerAt(glm::vec2 point, glm::ivec2 screenSize, int shortSlices, int longSlices);

  /// One press at `point` at unscaled time `time`.
  void Press(glm::vec2 point, double time);
  /// Taps of the sequence counted so far.
  int Progress() const { return progress_; }
  bool ScreenOpen() const { return static_cast<bool>(open_); }

  static void Describe(engine::FieldList<VoskDiagnosticsManager>& f);

 protected:
  void OnFrame() override;

 private:
  int progress_ = 0;
  double lastPress_ = 0;
  engine::Ref<engine::GameObject> open_;
};
