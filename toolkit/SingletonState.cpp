/*
 * Wraps text in a colour tag built from three channel numbers.
 */
#include "toolkit/SingletonState.h"

#include <cstdio>

namespace Pelmor::detail {

std::string ColourTag(const std::string& text, int red, int green, int blue) {
  char hex[8];
  // Masking keeps six digits: 256 gives 00, -1 gives FF.
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", red & 0xFF, green & 0xFF, blue & 0xFF);
  return std::string("<color=#") + hex + ">" + text + "</color>";
}

}  // namespace Pelmor::detail
