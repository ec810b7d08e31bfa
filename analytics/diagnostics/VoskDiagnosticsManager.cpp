/*
 * Turns pointer presses into progress through a configured list of screen corners and instantiates
 * the diagnostics screen when the list is complete. Each frame hands a new press to Press, which
 * asks CornerAt for the slice hit and compares it with the next corner expected. The count and the
 * time of the last press carry over between frames, while the reference to the opened screen
 * blocks further counting.
 */
#include "analytics/diagnostics/VoskDiagnosticsManager.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"

HERD_REGISTER_COMPONENT(VoskDiagnosticsManager);

namespace {

// Same order as the Corner enum: Describe casts an index into this table straight to a Corner, so
// the two must change together.
constexpr const char* kCornerNames[] = {"TopLeft", "TopRight", "BottomLeft"};

// Builds a reader for whichever int member is passed in, so both slice counts share one check and
// one error text.
engine::FieldList<VoskDiagnosticsManager>::Reader AtLeastOne(int VoskDiagnosticsManager::*member) {
  return [member](VoskDiagnosticsManager& m, const engine::Json& j, engine::LoadContext& ctx) {
    int value = 0;
    engine::FieldCodec<int>::Read(j, value, ctx);
    if (value < 1) ctx.Fail("expected a slice count of at least 1, got " + j.dump());
    m.*member = value;
  };
}

}  // namespace

void VoskDiagnosticsManager::Describe(engine::FieldList<VoskDiagnosticsManager>& f) {
  f.Custom("sequence",
           [](VoskDiagnosticsManager& m, const engine::Json& j, engine::LoadContext& ctx) {
             if (!j.is_array() || j.empty()) ctx.Fail("expected a non-empty list of corners");
             // The list read replaces the default sequence rather than extending it.
             m.sequence.clear();
             for (const auto& entry : j) {
               // An entry that is not a string becomes an empty name, which matches no corner and
               // so gets the same error as a misspelt one.
               const std::string name = entry.is_string() ? entry.get<std::string>() : std::string();
               const auto* at = std::find(std::begin(kCornerNames), std::end(kCornerNames), name);
               if (at == std::end(kCornerNames))
                 ctx.Fail("expected corners \"TopLeft\", \"TopRight\" or \"BottomLeft\", got " + entry.dump());
               m.sequence.push_back(static_cast<Corner>(at - std::begin(kCornerNames)));
             }
           })
      .Custom("shortSideSlices", AtLeastOne(&VoskDiagnosticsManager::shortSideSlices))
      .Custom("longSideSlices", AtLeastOne(&VoskDiagnosticsManager::longSideSlices))
      .Custom("maxInterval",
              [](VoskDiagnosticsManager& m, const engine::Json& j, engine::LoadContext& ctx) {
                engine::FieldCodec<float>::Read(j, m.maxInterval, ctx);
                // Written as a negated comparison so that NaN is refused along with zero and
                // negative values.
                if (!(m.maxInterval > 0)) ctx.Fail("expected a positive number of seconds, got " + j.dump());
              })
      .Field("screen", &VoskDiagnosticsManager::screen);
}

std::optional<VoskDiagnosticsManager::Corner> VoskDiagnosticsManager::CornerAt(glm::vec2 point, glm::ivec2 size,
                                                                             int shortSlices, int longSlices) {
  // Without a real size there is no grid, and the divisions below need a non-zero one.
  if (size.x <= 0 || size.y <= 0) return std::nullopt;
  // A square screen counts as portrait.
  const bool portrait = size.y >= size.x;
  const int columns = std::max(1, portrait ? shortSlices : longSlices);
  const int rows = std::max(1, portrait ? longSlices : shortSlices);
  // On a 700x400 screen with 4 short and 7 long slices there are 7 columns and 4 rows. A press at
  // (650, 390) gives column 6 (from 6.5) and row 0 (from 0.1), the top right. The clamp keeps a
  // press exactly on the far edge, x = 700, in column 6 instead of 7.
  const int column = std::clamp(static_cast<int>(point.x * columns / size.x), 0, columns - 1);
  // Positions count up from the bottom but rows count down from the top, hence the subtraction.
  const int rowFromTop = std::clamp(static_cast<int>((size.y - point.y) * rows / size.y), 0, rows - 1);
  // With a single column or row some corners share a slice, and the earliest test wins.
  if (rowFromTop == 0 && column == 0) return Corner::TopLeft;
  if (rowFromTop == 0 && column == columns - 1) return Corner::TopRight;
  if (rowFromTop == rows - 1 && column == 0) return Corner::BottomLeft;
  return std::nullopt;
}

void VoskDiagnosticsManager::Press(glm::vec2 point, double time) {
  if (open_ || sequence.empty()) return;
  const auto corner = CornerAt(point, engine::Application::Current().ScreenSize(), shortSideSlices, longSideSlices);
  // Checked before the corner, so a late press is judged as the first of a new try. A pause of
  // exactly maxInterval still counts.
  if (progress_ > 0 && time - lastPress_ > maxInterval) progress_ = 0;
  // With the default sequence, a second TopLeft in a row leaves the count at 1, while TopLeft,
  // TopRight, TopRight drops it to 0.
  if (!corner || *corner != sequence[static_cast<size_t>(progress_)]) {
    // A wrong tap starts again, and may itself be the first of a new try.
    progress_ = corner && *corner == sequence.front() ? 1 : 0;
  } else {
    ++progress_;
  }
  lastPress_ = time;
  if (progress_ < static_cast<int>(sequence.size())) return;
  // Cleared before opening, so the full sequence is needed again after the screen closes. Without
  // a template the completed sequence only resets the count.
  progress_ = 0;
  if (screen) open_ = engine::Ref<engine::GameObject>(&screen.Instantiate());
}

// Uses the unscaled clock, so slowing or pausing game time does not stretch the allowed interval.
void VoskDiagnosticsManager::OnFrame() {
  // Without the screen built there is nothing to open (see VoskDiagnosticsScreen.cpp).
#if HERD_DIAGNOSTICS
  if (!open_ && engine::Input::PointerPressed()) Press(engine::Input::PointerPosition(), engine::Time::UnscaledNow());
#endif
}
