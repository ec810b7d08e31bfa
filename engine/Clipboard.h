#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// The system clipboard. A window puts its platform's clipboard behind it while it is open;
/// without one (headless runs, tests) a copy is only written to the log. Main thread only.
class Clipboard {
 public:
  /// Puts `text` on the clipboard; false when the platform refused it (the log says why) or
  /// there is no clipboard.
  static bool SetText(std::string_view text);
  /// What a clipboard does with a copy: true when it took the text. Empty: no clipboard.
  using Backend = std::function<bool(const std::string&)>;
  static void SetBackend(Backend backend);
};

}  // namespace engine
