#pragma once

/// The platform seam: what differs between the native build and the browser build is asked
/// here (or in the other files of engine/platform/), never by testing __EMSCRIPTEN__ elsewhere.
namespace engine::platform {

#ifdef __EMSCRIPTEN__
inline constexpr bool kBrowser = true;
#else
inline constexpr bool kBrowser = false;
#endif

/// False in the web build: it is built without threads (a page's main thread must never block,
/// and shared memory needs headers a plain static host does not send). Work a thread would do
/// runs from the frame loop instead.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

}  // namespace engine::platform
