#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Result.h"

namespace herd {

/// `herd islands`: the island strip of the islands scene.
struct IslandsOptions {
  std::optional<int> length;
  int seed = 0;
  bool json = false;
};

/// `herd runway`: the runway the runner scene lays, for a length and seed or a level.
struct RunwayOptions {
  std::optional<int> length;
  std::optional<int> seed;
  std::optional<int> level;
  bool json = false;
  /// Report the stretches that run over earlier ones instead of the runway.
  bool check = false;
};

/// `herd tilemap`: the runner's tile map for a size, an obstacle percent and a seed.
struct TileMapOptions {
  /// Columns and rows; either may be negative, for the tile map itself to refuse.
  std::optional<std::pair<int, int>> size;
  float percent = 0.2f;
  int seed = 0;
  bool json = false;
  bool check = false;
};

/// `herd levels`: the level list of a scene.
struct LevelsOptions {
  /// "list", "fill-from-templates", "add-empty" or "find-templates".
  std::string command;
  /// The text find-templates looks for.
  std::string text;
  /// The scene: a name, a content path or a build index (see SceneChoice.h); empty: index 0.
  std::string scene;
  bool dryRun = false;
  bool force = false;
  bool json = false;
};

/// `herd balance`: win rates and times of four scripted players by level.
struct BalanceOptions {
  /// Level indices, first and last; unset: every entry of the first scene's list.
  std::optional<std::pair<int, int>> levels;
  int seeds = 5;
  /// Processes at once; unset: one per processor.
  std::optional<int> jobs;
  std::string csv;
  std::string chart;
};

/// `herd analytics-feed` (hidden; the analytics tests drive it).
struct AnalyticsFeedOptions {
  /// "track" or "drain".
  std::string action;
  std::string run;
  int count = 0;
};

/// The command line of `herd`: the global options every command reads, the game's own options
/// (no command) and the options of the command given.
struct Options {
  /// Not an aggregate: a braced list of words is a command line, not these fields.
  Options() = default;

  // Global: before or after the command, for every command.
  std::string dataDir;
  std::string contentDir;
  /// Diagnostic lines to the console too, not only to the log file.
  bool verbose = false;

  // The game.
  bool headless = false;
  /// Frames to run before exiting (headless or screenshot); 0 runs until quit.
  int frames = 0;
  /// Headless frames as fast as they go instead of at the frame rate.
  bool fast = false;
  /// A script's frames at the clock's pace, as a player sees and hears them, instead of as fast
  /// as they go.
  bool realtime = false;
  bool autoplay = false;
  /// The autoplay player: "usual" (the default), "watcher", "random" or "spam" (see Autoplay.h).
  std::string player = "usual";
  int levels = 1;
  std::optional<int> seed;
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
  /// The scene to start in: a name, a content path or a build index (see SceneChoice.h);
  /// empty: scene 0.
  std::string scene;

  /// The command given ("tilemap", "levels", ...); empty: play the game.
  std::string tool;
  IslandsOptions islands;
  RunwayOptions runway;
  TileMapOptions tilemap;
  LevelsOptions levelList;
  BalanceOptions balance;
  AnalyticsFeedOptions analyticsFeed;

  /// --help's or --version's text: print it and exit 0, running nothing.
  std::string text;
};

/// Parses argv (without the program name). A bad command line fails with one line naming the
/// command, the option and what was expected.
engine::Result<Options> ParseOptions(const std::vector<std::string>& args);

/// Parses `herd <command> <args>` for a tool run without main(): nullopt after writing --help's
/// text to `out` (`code` 0) or the error line to `err` (`code` 2).
std::optional<Options> ParseCommand(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err, int& code);

/// Parses `herd <command> <args>` and runs `run` on the options (a tool run without main()):
/// `run`'s exit code, or ParseCommand's.
int RunCommand(const std::string& command, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               int (*run)(const Options&, std::ostream&, std::ostream&));

/// A command's own refusal of its arguments, worded as the parser's: "herd <command>: <what>
/// (see herd <command> --help)".
std::string CommandError(const std::string& command, const std::string& what);

/// "herd 0.1 (git 1a2b3c4)": the project's version and the commit it was built from.
std::string VersionText();

}  // namespace herd
