#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/Result.h"

namespace herd {

/// The command line of `herd`.
struct Options {
  bool help = false;
  bool headless = false;
  /// Frames to run before exiting (headless or screenshot); 0 runs until quit.
  int frames = 0;
  bool autoplay = false;
  /// The autoplay player: "usual" (the default), "watcher" or "random" (see Autoplay.h).
  std::string player = "usual";
  int levels = 1;
  std::optional<int> seed;
  std::string dataDir;
  std::string contentDir;
  std::string screenshot;
  int width = 0, height = 0;
  /// A file of timed player actions run in the window (see Script.h).
  std::string script;
  /// Frames to time after the script, reporting where the frame time goes.
  int benchFrames = 0;
  /// Multisampling of the picture (0 or 1 turns it off); unset: 4, or none for play and
  /// benchmarks on a software renderer.
  std::optional<int> samples;
  /// Level index to start at (written to the preferences before the scene loads).
  std::optional<int> level;
  /// The scene to start in, by its name in the build list; empty: scene 0.
  std::string scene;
  /// A designer tool subcommand and its arguments.
  std::string tool;
  std::vector<std::string> toolArgs;
};

/// Parses argv. A bad flag fails with one line naming it.
engine::Result<Options> ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace herd
