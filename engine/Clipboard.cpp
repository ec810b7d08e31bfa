/*
 * Hands copied text to the installed backend and returns its verdict, or logs the text when there
 * is none.
 */
#include "engine/Clipboard.h"

#include "engine/Log.h"

namespace engine {
namespace {

Clipboard::Backend& Current() {
  static Clipboard::Backend backend;
  return backend;
}

}  // namespace

bool Clipboard::SetText(std::string_view text) {
  // The backend takes a std::string, so the view is copied.
  const std::string copy(text);
  if (!Current()) {
    Log::Info("clipboard (none here): " + copy);
    return false;
  }
  return Current()(copy);
}

void Clipboard::SetBackend(Backend backend) { Current() = std::move(backend); }

}  // namespace engine
