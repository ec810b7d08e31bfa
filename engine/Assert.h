#pragma once
#include <functional>
#include <string_view>

namespace engine {

/// Called when a programmer mistake is caught. The default handler prints and aborts; tests
/// install one that turns the failure into a test failure.
using AssertHandler = std::function<void(std::string_view expr, std::string_view file, int line)>;
void SetAssertHandler(AssertHandler handler);
[[noreturn]] void AssertFailedFatal(std::string_view expr, std::string_view file, int line);
void AssertFailed(std::string_view expr, std::string_view file, int line);

}  // namespace engine

#define HERD_ASSERT(cond) \
  ((cond) ? (void)0 : ::engine::AssertFailed(#cond, __FILE__, __LINE__))
