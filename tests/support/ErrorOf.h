#pragma once
#include <string>

#include "engine/Result.h"

namespace herd::test {

/// The error line of a result, or "(succeeded)" when it holds a value: one comparison checks
/// both that a call failed and what it said.
template <class T>
std::string ErrorOf(const engine::Result<T>& result) {
  return result ? std::string("(succeeded)") : result.Error();
}

}  // namespace herd::test
