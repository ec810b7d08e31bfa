#include "engine/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {

bool ParseFloatText(std::string_view text, float& out) {
  std::string_view body = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
  if (body.empty()) return false;
  const char first = body[0];
  const bool digitOrPoint = (first >= '0' && first <= '9') || first == '.';
  const bool word = first == 'i' || first == 'I' || first == 'n' || first == 'N';
  if (!digitOrPoint && !word) return false;  // a space, '+' or a second '-'
  if (body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) return false;
  // strtof needs a terminated string; the program never changes the C locale, so '.' is the point.
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return false;
  // Out of range means it overflowed or vanished; a subnormal result is read, as from_chars does.
  if (errno == ERANGE && (value == 0 || std::isinf(value))) return false;
  out = value;
  return true;
}

}  // namespace engine
