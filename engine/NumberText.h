#pragma once
#include <string_view>

namespace engine {

/// Reads the whole of `text` as a float as std::from_chars does: optional '-', decimal digits with
/// an optional point and exponent, or "inf"/"nan"; no leading space, '+' or hexadecimal; false
/// when anything is left over or the value is out of range. The web build's libc++ has no float
/// std::from_chars, so every platform reads through this one function and reads alike.
bool ParseFloatText(std::string_view text, float& out);

}  // namespace engine
