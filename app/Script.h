#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Result.h"
#include "engine/image/Image.h"

namespace engine {
class Application;
}

namespace herd {

/// One action of a play script.
struct ScriptStep {
  enum class Kind { Wait, Frames, Tap, Drag, Press, TapAnimals, Shot, Key };
  Kind kind = Kind::Wait;
  /// [Units: s] Wait and TapAnimals (the limit); frames for Frames.
  float amount = 0;
  /// Tap: fractions of the window's width and height from its top-left corner.
  float x = 0, y = 0;
  /// Drag: where the drag ends, as fractions like x and y.
  float x2 = 0, y2 = 0;
  /// Press: the element's object name; Shot: the file; Key: the key's name.
  std::string text;
  /// Where it was written, for error lines ("file:line").
  std::string where;
};

/// A play script: timed actions of a person at the window, one per line, for tests, demos and
/// screenshots. Blank lines and lines starting with '#' are skipped.
///
///   wait SECONDS        let that much simulated time pass (fixed 1/60 s frames)
///   frames N            run N frames
///   tap X Y             tap at fractions of the window from its top-left corner
///   drag X Y X2 Y2      press at X Y, move to X2 Y2 over three frames, lift there
///   press NAME          tap the centre of the shown interface element named NAME
///   tap-animals SECONDS tap animals that may be tapped, one every 0.25 s, until the level has
///                       a result; an error when none came within SECONDS of play
///   shot FILE           write the last drawn frame as a PNG
///   key NAME            press and release a key (F1, Escape, Space, Enter, R, P)
///
/// Parsing stops at the first bad line with one error line naming the file, the line and what
/// was expected.
engine::Result<std::vector<ScriptStep>> ParseScript(const std::string& text, const std::string& fileName);
/// Reads and parses a script file.
engine::Result<std::vector<ScriptStep>> LoadScript(const std::string& path);

/// Plays the steps on the running application with a fixed 1/60 s step. `capture` returns the
/// last drawn frame. Fails with one error line when a step cannot be done (an element not
/// shown, a level without a result in time, a file not written).
engine::Result<void> RunScript(engine::Application& app, const std::vector<ScriptStep>& steps,
                               const std::function<engine::Image()>& capture);

/// [Units: s] The fixed frame step of scripted runs.
inline constexpr float kScriptFrame = 1.0f / 60.0f;
/// [Limit: s] The longest one step of a script may last: an hour.
inline constexpr float kMaxScriptSeconds = 3600.0f;

}  // namespace herd
