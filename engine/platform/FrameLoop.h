#pragma once
#include <functional>

namespace engine::platform {

/// Calls `frame` once per displayed frame until it returns false: the platform owns the loop,
/// the program only says what one frame does. A frame must not block or wait on another thread.
///
/// Natively this is a plain loop on the calling thread (vsync, or the frame itself, paces it)
/// and returns when `frame` says stop. In a browser the page's animation frames call `frame`
/// (requestAnimationFrame, so the display paces it) and RunFrameLoop never returns: emscripten
/// unwinds the caller's stack to give the page back its event loop, and with wasm exceptions
/// that runs the destructors of everything on it. Whatever `frame` uses must therefore live on
/// the heap and stay alive for the page's life; when `frame` says stop the calls end there.
void RunFrameLoop(std::function<bool()> frame);

}  // namespace engine::platform
