#include "toolkit/PelmorStringExtensions.h"

#include "engine/Clipboard.h"

#include <algorithm>
#include <cmath>

namespace Pelmor {
namespace {

int Channel(float value) {
  const float scaled = std::nearbyint(value * 255.0f);  // the default rounding: ties to even
  if (!(scaled > 0)) return 0;                         // NaN too
  return static_cast<int>(std::min(scaled, 255.0f));
}

}  // namespace

std::string PelmorStringExtensions::AddColor(std::string_view text, const glm::vec4& color) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "<color=#";
  out.reserve(out.size() + 7 + text.size() + 8);
  for (int i = 0; i < 3; ++i) {
    const int c = Channel(color[i]);
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  out += '>';
  out += text;
  out += "</color>";
  return out;
}

void PelmorStringExtensions::CopyToClipboard(std::string_view text) { engine::Clipboard::SetText(text); }

}  // namespace Pelmor
