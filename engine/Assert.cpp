/*
 * Routes a failed check to one process-wide handler, or prints it to stderr and aborts the process
 * while no handler is installed.
 */
#include "engine/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {
namespace {
AssertHandler& Handler() {
  static AssertHandler handler;
  return handler;
}
}  // namespace

void SetAssertHandler(AssertHandler handler) { Handler() = std::move(handler); }

void AssertFailedFatal(std::string_view expr, std::string_view file, int line) {
  std::fprintf(stderr, "assertion failed: %.*s (%.*s:%d)\n", int(expr.size()), expr.data(),
               int(file.size()), file.data(), line);
  std::abort();
}

void AssertFailed(std::string_view expr, std::string_view file, int line) {
  // An installed handler may return, and the program then goes on after the failed check.
  if (Handler()) {
    Handler()(expr, file, line);
    return;
  }
  AssertFailedFatal(expr, file, line);
}

}  // namespace engine
