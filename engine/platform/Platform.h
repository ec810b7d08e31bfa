#pragma once

/// The platform seam: what differs between the native build and the browser build is asked
/// here (or in the other files of engine/platform/), never by testing __EMSCRIPTEN__ elsewhere.
namespace engine::platform {

#ifdef __EMSCRIPTEN__
inline constexpr bool kBrowser = true;
#else
inline constexpr bool kBrowser = false;
#endif

}  // namespace engine::platform
