#pragma once
#include <glm/vec4.hpp>
#include <string>
#include <string_view>

namespace Pelmor {

/// Text helpers of the toolkit. Main thread or any thread: no state.
class PelmorStringExtensions {
 public:
  /// `text` inside a rich-text colour tag: "<color=#RRGGBB>" + text + "</color>". Each channel
  /// (r, g, b of `color`) is channel × 255 rounded to the nearest integer, ties to even, limited
  /// to 0..255 (NaN gives 0), written as two upper-case hexadecimal digits; alpha is ignored.
  static std::string AddColor(std::string_view text, const glm::vec4& color);
  /// Puts `text` on the system clipboard (engine::Clipboard; without a window only the log sees
  /// it). Main thread only.
  static void CopyToClipboard(std::string_view text);

  /// Natural order: runs of digits compare as numbers ("Level 2" before "Level 10", "a01" and
  /// "a1" alike), the rest by bytes. Equal in that order, the texts compare by bytes, so the
  /// order is total.
  static bool NaturalLess(std::string_view a, std::string_view b);
};

}  // namespace Pelmor
