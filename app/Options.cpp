#include "app/Options.h"

#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>

namespace herd {
namespace {

bool ParseInt(const std::string& text, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

/// ParseOptions's body: nullopt, with `error` set, for a bad flag.
std::optional<Options> Parse(const std::vector<std::string>& args, std::string& error);

}  // namespace

std::string UsageText() {
  return "usage: herd [options]\n"
         "\n"
         "Plays Herd in a window (scene 0 of content/build.json).\n"
         "\n"
         "options:\n"
         "  --headless            run the game without a window\n"
         "  --frames N            run N frames, then exit\n"
         "  --autoplay            a scripted player taps animals; one line per level\n"
         "  --levels N            levels to play with --autoplay (default 1)\n"
         "  --player NAME         the autoplay player: usual, watcher (taps only animals it saw\n"
         "                        hunt or grow), random (taps any animal) or spam (taps every\n"
         "                        animal in turn, as fast as it can)\n"
         "  --seed S              seed the random sources (same seed, same run)\n"
         "  --screenshot FILE     render --frames N frames and write FILE (PNG)\n"
         "  --size WxH            window or screenshot size in pixels (default 540x960)\n"
         "  --script FILE         play the timed actions of FILE in the window, then exit\n"
         "  --bench-frames N      time N frames (after the script) and report simulation,\n"
         "                        scene drawing and UI drawing per frame\n"
         "  --level N             start at level index N\n"
         "  --scene NAME          start in the scene NAME of the build list (its file name\n"
         "                        without folder and extension: tilemap, runner)\n"
         "  --samples N           multisampling of the picture, 0 for none (default 4; none\n"
         "                        when playing on a software renderer)\n"
         "  --data-dir DIR        where preferences are stored (also HERD_DATA_DIR)\n"
         "  --content-dir DIR     where content files are read from\n"
         "  --verbose             diagnostic lines on the console too (they always go to\n"
         "                        herd.log in the data folder)\n"
         "  --help                show this text\n"
         "\n"
         "designer tools (each with --help):\n"
         "  herd islands          print a generated island strip\n"
         "  herd tilemap          print a generated tile map\n"
         "  herd levels           show and fill the level list of a scene\n"
         "  herd check-content    load and check every piece of content\n"
         "  herd balance          win rates and times of four scripted players by level\n"
         "  herd runway           print the runway the runner scene lays\n";
}

engine::Result<Options> ParseOptions(const std::vector<std::string>& args) {
  std::string error;
  std::optional<Options> options = Parse(args, error);
  if (!options) return engine::Failure{error};
  return *options;
}

namespace {

std::optional<Options> Parse(const std::vector<std::string>& args, std::string& error) {
  Options o;
  auto value = [&](size_t& i, const std::string& flag) -> const std::string* {
    if (i + 1 >= args.size()) {
      error = "herd: option '" + flag + "' needs a value (see --help)";
      return nullptr;
    }
    return &args[++i];
  };
  auto intValue = [&](size_t& i, const std::string& flag, int& out, int min) {
    const std::string* v = value(i, flag);
    if (!v) return false;
    if (!ParseInt(*v, out) || out < min) {
      error = "herd: option '" + flag + "' expects a whole number of at least " + std::to_string(min) + ", got '" + *v + "'";
      return false;
    }
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--player") {
      const std::string* v = value(i, a);
      if (!v) return std::nullopt;
      if (*v != "usual" && *v != "watcher" && *v != "random" && *v != "spam") {
        error = "herd: option '--player' expects usual, watcher, random or spam, got '" + *v + "'";
        return std::nullopt;
      }
      o.player = *v;
    } else if (a == "--frames") {
      if (!intValue(i, a, o.frames, 1)) return std::nullopt;
    } else if (a == "--levels") {
      if (!intValue(i, a, o.levels, 1)) return std::nullopt;
    } else if (a == "--bench-frames") {
      if (!intValue(i, a, o.benchFrames, 1)) return std::nullopt;
    } else if (a == "--samples") {
      int samples = 0;
      if (!intValue(i, a, samples, 0)) return std::nullopt;
      o.samples = samples;
    } else if (a == "--level") {
      int level = 0;
      if (!intValue(i, a, level, 0)) return std::nullopt;
      o.level = level;
    } else if (a == "--seed") {
      int s = 0;
      const std::string* v = value(i, a);
      if (!v) return std::nullopt;
      if (!ParseInt(*v, s)) {
        error = "herd: option '--seed' expects a whole number, got '" + *v + "'";
        return std::nullopt;
      }
      o.seed = s;
    } else if (a == "--data-dir" || a == "--content-dir" || a == "--screenshot" || a == "--script") {
      const std::string* v = value(i, a);
      if (!v) return std::nullopt;
      // An empty folder or file would silently mean the default one, or none.
      if (v->empty()) {
        error = "herd: option '" + a + "' needs a non-empty " + (a == "--data-dir" || a == "--content-dir" ? "folder" : "file");
        return std::nullopt;
      }
      (a == "--data-dir" ? o.dataDir : a == "--content-dir" ? o.contentDir : a == "--script" ? o.script : o.screenshot) = *v;
    } else if (a == "--scene") {
      const std::string* v = value(i, a);
      if (!v) return std::nullopt;
      o.scene = *v;
    } else if (a == "--size") {
      const std::string* v = value(i, a);
      if (!v) return std::nullopt;
      size_t x = v->find('x');
      if (x == std::string::npos || !ParseInt(v->substr(0, x), o.width) || !ParseInt(v->substr(x + 1), o.height) ||
          o.width < 16 || o.height < 16) {
        error = "herd: option '--size' expects WIDTHxHEIGHT (at least 16x16), got '" + *v + "'";
        return std::nullopt;
      }
    } else if (!a.empty() && a[0] == '-') {
      error = "herd: unknown option '" + a + "' (see --help)";
      return std::nullopt;
    } else {
      // A designer tool reads the rest of the line itself.
      o.tool = a;
      o.toolArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
  }
  // Caught here rather than after the window opened and the scene loaded, or not at all: a
  // folder reads as an empty script.
  for (const auto& [flag, file] : {std::pair<const char*, const std::string*>{"--script", &o.script}, {"--screenshot", &o.screenshot}}) {
    std::error_code ec;
    if (!file->empty() && std::filesystem::is_directory(*file, ec)) {
      error = std::string("herd: option '") + flag + "' expects a file, got the folder '" + *file + "'";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace
}  // namespace herd
