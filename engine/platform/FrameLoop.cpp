#include "engine/platform/FrameLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <utility>
#endif

namespace engine::platform {

#ifdef __EMSCRIPTEN__

namespace {

void CallFrame(void* state) {
  auto& frame = *static_cast<std::function<bool()>*>(state);
  if (!frame()) emscripten_cancel_main_loop();
}

}  // namespace

void RunFrameLoop(std::function<bool()> frame) {
  // Held for the page's life: the loop may call it after this function has left.
  auto* held = new std::function<bool()>(std::move(frame));
  emscripten_set_main_loop_arg(CallFrame, held, 0, /*simulate_infinite_loop=*/true);
}

#else

void RunFrameLoop(std::function<bool()> frame) {
  while (frame()) {
  }
}

#endif

}  // namespace engine::platform
