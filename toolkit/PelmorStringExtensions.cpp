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
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// -1, 0 or 1 as `a` comes before, with or after `b` in natural order.
int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && IsDigit(a[ie])) ++ie;
      while (je < b.size() && IsDigit(b[je])) ++je;
      // Leading zeros do not make a number bigger; then the longer run is the bigger number.
      size_t is = i, js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      if (ie - is != je - js) return ie - is < je - js ? -1 : 1;
      if (int c = a.substr(is, ie - is).compare(b.substr(js, je - js)); c != 0) return c < 0 ? -1 : 1;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
      ++i;
      ++j;
    }
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool PelmorStringExtensions::NaturalLess(std::string_view a, std::string_view b) {
  if (int c = NaturalCompare(a, b); c != 0) return c < 0;
  return a < b;
}

}  // namespace Pelmor
