#pragma once
#include <memory>
#include <string>

#include "app/Options.h"
#include "engine/Result.h"

namespace engine {
class Application;
}

namespace herd {

/// The game in a window: opens it (before the scene loads, so the first frame already knows the
/// screen size), draws every frame into it, and turns the window's mouse, touch and keys into
/// engine::Input events.
///
/// Run modes, from the options:
/// - play (default): real-time frames (the frame time clamped to 1/15 s) until the window
///   closes, or for `frames` frames;
/// - `script`: the script's actions with fixed 1/60 s frames, the window showing them;
/// - `screenshot`: after the script (if any), `frames` more fixed frames, then the last one as a
///   PNG (always in a hidden window, so no display is needed);
/// - `benchFrames`: after the script, that many fixed frames with the window hidden and as many
///   shown, interleaved in blocks, then a report on stdout: where the frame time goes (hidden,
///   each pass finished, never presented) and the frame as shown (to the end of its swap).
/// In scripted modes the window's own input is ignored, so a run repeats itself exactly.
/// Multisampling is 4 unless `samples` says otherwise, except that on a software rasteriser
/// (known by the driver's renderer string) everything shown or timed goes without it.
class WindowRun {
 public:
  /// Opens the window and attaches the renderer; fails with one line when no window can be had
  /// (no display, no GL, a build without a window).
  static engine::Result<std::unique_ptr<WindowRun>> Open(engine::Application& app, const Options& options);
  ~WindowRun();
  WindowRun(const WindowRun&) = delete;
  WindowRun& operator=(const WindowRun&) = delete;

  /// Runs the loaded scene in the chosen mode; returns the program's exit code.
  int Run();

 private:
  struct Impl;
  explicit WindowRun(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace herd
