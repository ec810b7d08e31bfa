/*
 * Turns a command line into an Options value, or into one line saying why it is refused.
 * ParseOptions builds a Definition over a fresh Options; that registers one CLI11 app for the game
 * and one per command, whose callbacks write straight into that Options. Definition::Parse runs
 * CLI11 and then applies its own rules for unknown words, repeats, misplaced game options and
 * options that depend on each other. A request for help or the version counts as success with
 * Options::text filled, which ParseCommand prints. The value checks leave their message in a
 * shared string, because CLI11 would reword it on the way out.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <system_error>

#include "engine/NumberText.h"
#include "herd/BuildVersion.h"
#include "runner/IslandGenerator.h"
#include "runner/RunwayGenerator.h"
#include "runner/TileMap.h"

namespace herd {
namespace {

// Every command's options are made here, with CLI11, through the few kinds of value below: each
// kind checks its value and words its range for --help from the same numbers, so the help never
// promises what the check refuses.

template <class T>
bool ParseWhole(const std::string& text, T& out) {
  // from_chars takes no leading space or plus sign and reports overflow instead of wrapping, and
  // the end test refuses leftovers: "12" passes, while "12x", "+12", " 12" and "" fail. For "12x"
  // `out` already holds 12 although the result is false, so look at the result before the value.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

/// Trailing zeros dropped: 0.2, 1, 0.05.
std::string Number(double value) {
  // The stream's default of six significant digits hides the rounding of a float widened to
  // double: 0.2f arrives as roughly 0.200000003 and prints as 0.2.
  std::ostringstream text;
  text << value;
  return text.str();
}

// Both a heading and a key: Setup files the shared options under this text, and make_help compares
// group names with it to print that group last.
constexpr const char* kGlobalGroup = "global options (before or after a command)";

/// The help's columns and groups: "usage: herd tilemap [options]", the description, then the
/// options of each group, the value named as the definition names it ("--size WxH").
class HelpFormat : public CLI::Formatter {
 public:
  // The name and mode CLI11 passes are ignored; the full command path is rebuilt from the app's
  // parents instead.
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::ostringstream out;
    std::string path;
    // Walks from the command up to the root and puts each parent's name in front: "tilemap" first,
    // then "herd tilemap".
    for (const CLI::App* a = app; a; a = a->get_parent()) path = a->get_name() + (path.empty() ? "" : " " + path);
    out << "usage: " << path;
    // The first word is the one a command needs; the rest depend on it.
    bool first = true;
    // For levels this prints "COMMAND [TEXT]": positionals come in the order they were added, so a
    // command must add the one it needs first.
    for (const CLI::Option* o : app->get_options([](const CLI::Option* o) { return o->get_positional(); })) {
      out << " " << (first ? o->get_type_name() : "[" + o->get_type_name() + "]");
      first = false;
    }
    out << " [options]";
    // Given a filter, get_subcommands looks through the defined commands, not the parsed ones. An
    // empty group marks a hidden command, which keeps analytics-feed out of the usage line's test
    // here and out of the list below.
    if (!app->get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); }).empty())
      out << " [COMMAND [options]]";
    // A command's summary is its line in the command list; its help has the whole text.
    out << "\n\n" << (app->get_footer().empty() ? app->get_description() : app->get_footer()) << "\n";

    std::vector<std::string> groups;
    // Groups are collected in the order their first option was added. Positionals are skipped
    // because the usage line has them already, and options with an empty group count as hidden.
    for (const CLI::Option* o : app->get_options()) {
      if (o->get_positional() || o->get_group().empty()) continue;
      if (std::find(groups.begin(), groups.end(), o->get_group()) == groups.end()) groups.push_back(o->get_group());
    }
    // The command's own options first, those every command shares after them.
    std::stable_partition(groups.begin(), groups.end(), [](const std::string& g) { return g != kGlobalGroup; });
    for (const std::string& group : groups) {
      out << "\n" << group << ":\n";
      for (const CLI::Option* o : app->get_options([&](const CLI::Option* o) { return o->get_group() == group && !o->get_positional(); })) {
        std::string name = o->get_name(false, true);
        // CLI11 joins the names without a space, so "-h,--help" becomes "-h, --help". The search
        // resumes two characters on, past the comma just written, or it would find the same one
        // forever.
        for (size_t comma = name.find(','); comma != std::string::npos; comma = name.find(',', comma + 2))
          name.replace(comma, 1, ", ");
        // Flags have type size 0 and take no value, so no value name follows them.
        if (o->get_type_size() != 0) name += " " + o->get_type_name();
        Line(out, name, o->get_description());
      }
    }
    const auto commands = app->get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); });
    if (!commands.empty()) {
      out << "\ncommands (each with --help):\n";
      for (const CLI::App* s : commands) Line(out, path + " " + s->get_name(), s->get_description());
    }
    return out.str();
  }

 private:
  // Writes one row of help: the name indented by two, the description from column 24. "--size WxH"
  // ends at 12 and is padded with 12 spaces; a name of more than 20 characters would leave less
  // than two spaces of gap, so it gets a line of its own and the description starts below it.
  static void Line(std::ostream& out, const std::string& name, const std::string& description) {
    constexpr size_t kColumn = 24;
    out << "  " << name;
    std::string text = description;
    size_t at = 2 + name.size();
    if (at + 2 > kColumn) {
      out << "\n";
      at = 0;
    }
    // Wrapped at word boundaries to 96 columns, continuation lines under the description.
    bool first = true;
    while (!text.empty()) {
      out << std::string(first ? kColumn - at : kColumn, ' ');
      size_t cut = text.size();
      // A row holds 96 - 24 = 72 characters of description. The cut falls on the last space at or
      // before position 72; a first word longer than that is kept whole and runs past the edge.
      // The space at the cut is dropped, so every pass shortens the text and the loop ends.
      if (kColumn + cut > 96) {
        cut = text.rfind(' ', 96 - kColumn);
        if (cut == std::string::npos || cut == 0) cut = text.find(' ');
        if (cut == std::string::npos) cut = text.size();
      }
      out << text.substr(0, cut) << "\n";
      text = cut < text.size() ? text.substr(cut + 1) : "";
      first = false;
    }
    // An empty description never enters the loop, so the row's line end has to come from here.
    if (first) out << "\n";
  }
};

// [Limit] Balance runs are processes: the last level index, the seeds of a level and the
// processes at once are bounded, so a run always ends and never forks without limit.
constexpr int kMaxBalanceLevel = 9999;
constexpr int kMaxBalanceSeeds = 1000;
constexpr int kMaxBalanceJobs = 256;

/// A whole-number range; the ends INT_MIN and INT_MAX are open.
struct Range {
  // The defaults make short braces work at the call sites: {} is open at both ends, {1} means at
  // least 1, and {0, 9999} sets both.
  int min = INT_MIN;
  int max = INT_MAX;

  // Takes a long long so that a value too big for int is compared as it stands and refused, rather
  // than narrowed first. Even an open range therefore admits only values that fit an int.
  bool Holds(long long v) const { return v >= min && v <= max; }
  // Words the range for both the help and the refusals. Whole looks for the leading "from" to
  // choose its preposition, so a change of wording here must be matched there.
  std::string Text() const {
    if (min == INT_MIN && max == INT_MAX) return "";
    if (max == INT_MAX) return "at least " + std::to_string(min);
    if (min == INT_MIN) return "at most " + std::to_string(max);
    return "from " + std::to_string(min) + " to " + std::to_string(max);
  }
};

/// The definition of every command: one CLI11 app per command, the global options on each.
class Definition {
 public:
  // The order matters: CLI11 copies the option defaults into options and subcommands as they are
  // made, so the repeat policy has to be set before Setup and the commands below.
  explicit Definition(Options& o) : o_(o), root_("", "herd") {
    // Repeats reach Parse, which refuses them in one wording for flags and values alike.
    root_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    Setup(root_, "Plays Herd in a window (scene 0 of content/build.json).", "");
    Game();
    Islands();
    Runway();
    TileMap();
    Levels();
    CheckContent();
    Balance();
    AnalyticsFeed();
  }

  /// Parses; the error line, or "" on success.
  std::string Parse(const std::vector<std::string>& args) {
    // CLI11 derives its help and version signals from ParseError, so their handlers must stand
    // before that one; otherwise asking for help would be reported as a mistake.
    try {
      // CLI11's vector overload takes the arguments last first, hence the reversed copy.
      root_.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::CallForHelp&) {
      // help() passes on to the subcommand that was parsed, so `herd tilemap --help` gives the
      // text of tilemap although the root is asked.
      o_.text = root_.help();
      return "";
    } catch (const CLI::CallForVersion& e) {
      o_.text = std::string(e.what()) + "\n";
      return "";
    } catch (const CLI::ParseError& e) {
      return Refusal(e);
    } catch (const CLI::Error& e) {
      return Error(Chain().back(), e.what());
    }
    // Setup lets every app accept extras, so what CLI11 could not place waits in remaining() and
    // is refused here in the program's own words. A stray word before any command reads as a
    // mistyped command, one after it as an unexpected argument. The loop also sets the tool to the
    // command's name and leaves it alone for the plain game.
    for (CLI::App* app : Chain()) {
      o_.tool = app == &root_ ? o_.tool : app->get_name();
      if (const std::vector<std::string> extras = app->remaining(); !extras.empty()) {
        const std::string& extra = extras.front();
        if (app == &root_ && extra.starts_with("-")) return Error(app, "unknown option '" + extra + "'");
        if (app == &root_) return Error(app, "unknown command '" + extra + "'");
        return Error(app, extra.starts_with("-") ? "unknown option '" + extra + "'" : "unexpected argument '" + extra + "'");
      }
    }
    CLI::App* command = Chain().back();
    // A flag twice is a mistake whichever one was meant, also a global option given both
    // before and after the command.
    std::map<std::string, size_t> given;
    // Counts are added up by option name over the root and the command, because each has its own
    // copy of the global options: `herd --verbose tilemap --verbose` counts 1 + 1 = 2 and is
    // refused. Positionals are left out, and --help may be repeated.
    for (CLI::App* app : Chain())
      for (const CLI::Option* option : app->get_options())
        if (!option->get_positional()) given[option->get_name()] += option->count();
    for (const auto& [name, count] : given)
      if (count > 1 && name != "--help") return Error(command, "option '" + name + "' is given more than once");
    // The root's options are parsed even when a command follows, so `herd --fast tilemap` gets
    // this far and is refused. The group tells the game's options from the global ones, which are
    // welcome before a command.
    if (command != &root_)
      for (const CLI::Option* option : root_.get_options())
        if (option->count() > 0 && option->get_group() == kGame)
          return Error(command, "option '" + option->get_name() + "' is the game's, not herd " + command->get_name() + "'s");
    // Rules between options come last, when every value has passed its own check and been stored.
    // Only the command's own rule runs; the root's applies when no command was given.
    if (const auto check = checks_.find(command); check != checks_.end())
      if (std::string error = check->second(); !error.empty()) return Error(command, error);
    return "";
  }

 private:
  static constexpr const char* kGame = "options";
  static constexpr const char* kGlobal = kGlobalGroup;
  static constexpr const char* kCommand = "options";

  // Without a filter, get_subcommands returns the commands that were parsed, not those defined.
  // The list starts with the root, so it is never empty and back() is the command given, or the
  // root for the plain game.
  std::vector<CLI::App*> Chain() {
    std::vector<CLI::App*> chain = {&root_};
    for (CLI::App* sub : root_.get_subcommands()) chain.push_back(sub);
    return chain;
  }

  std::string Error(const CLI::App* app, const std::string& what) const {
    if (app == &root_) return "herd: " + what + " (see --help)";
    return CommandError(app->get_name(), what);
  }

  std::string Refusal(const CLI::ParseError& e) {
    CLI::App* where = Chain().back();
    // A recorded refusal wins over the exception's text, since CLI11 carries a check's message
    // inside wording of its own.
    if (!refusal_.empty()) return Error(where, refusal_);
    // CLI11's own lines begin with the option's name.
    const std::string text = e.what();
    const std::string name = text.substr(0, text.find(':'));
    // An argument mismatch is what CLI11 throws when an option's value is absent. The part before
    // the colon is the option's name, so `--frames` alone gives "option '--frames' needs a value".
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) return Error(where, "option '" + name + "' needs a value");
    return Error(where, text);
  }

  // Runs for the root and for each command, so global options work on either side of the command
  // name; all copies write to the same fields of o_. The description is the one-line summary for
  // the command list, and the footer carries the long help, which make_help prefers when there is
  // one.
  void Setup(CLI::App& app, const std::string& description, const std::string& details) {
    app.description(description);
    app.footer(details);
    app.allow_extras();
    app.formatter(std::make_shared<HelpFormat>());
    app.set_help_flag("-h,--help", "show this text")->group(kGlobal);
    app.set_version_flag("--version", VersionText(), "show the version and the commit it was built from")->group(kGlobal);
    Text(app, "--data-dir", o_.dataDir, "DIR", "where preferences and the log are stored (also HERD_DATA_DIR)", kGlobal, true);
    Text(app, "--content-dir", o_.contentDir, "DIR", "where content files are read from", kGlobal, true);
    app.add_flag("--verbose", o_.verbose, "diagnostic lines on the console too (they always go to herd.log in the data folder)")
        ->group(kGlobal);
  }

  CLI::App& Command(const std::string& name, const std::string& description, const std::string& details) {
    CLI::App& app = *root_.add_subcommand(name);
    Setup(app, description, details);
    return app;
  }

  /// Records the refusal and returns it: CLI11 needs a non-empty text to stop.
  std::string Refuse(const std::string& name, const std::string& what) {
    // The first message stays, so a later check cannot replace the mistake that is reported.
    if (refusal_.empty()) refusal_ = "option '" + name + "' " + what;
    return refusal_;
  }

  // Adds a whole-number option; a name without dashes, such as COUNT, makes it positional. The
  // store can use std::stoi without a guard because the check has already held the text to a
  // number within int. T may be any type an int can be assigned to.
  template <class T>
  CLI::Option* Whole(CLI::App& app, const std::string& name, T& out, const std::string& value, std::string description,
                     Range range, const char* group = kCommand, const std::string& byDefault = "") {
    const std::string notes = range.Text() + (range.Text().empty() || byDefault.empty() ? "" : "; ") +
                              (byDefault.empty() ? "" : "default " + byDefault);
    if (!notes.empty()) description += " (" + notes + ")";
    return app.add_option_function<std::string>(name, [&out](const std::string& v) { out = std::stoi(v); }, description)
        ->type_name(value)
        ->group(group)
        ->check(CLI::Validator(
            [this, name, range](const std::string& v) {
              // Parsed as long long, so 3000000000 is read correctly and then fails Range::Holds.
              // A number too long even for that fails in ParseWhole, and both get the same
              // message.
              long long n = 0;
              if (ParseWhole(v, n) && range.Holds(n)) return std::string();
              // Picks the grammar: "a whole number from 1 to 256", but "a whole number of at least
              // 1". For an open range the text is empty and these bounds go unused.
              const std::string bounds = range.Text().starts_with("from") ? " " + range.Text() : " of " + range.Text();
              return Refuse(name, "expects a whole number" + (range.Text().empty() ? "" : bounds) + ", got '" + v + "'");
            },
            ""));
  }

  CLI::Option* Real(CLI::App& app, const std::string& name, float& out, const std::string& value, std::string description,
                    float min, float max) {
    // The default shown is whatever `out` holds at this moment, so the field must have its default
    // before the option is defined. Both ends of the range are allowed values.
    description += " (" + Number(min) + " to " + Number(max) + ", default " + Number(out) + ")";
    return app.add_option_function<std::string>(name, [&out](const std::string& v) { engine::ParseFloatText(v, out); }, description)
        ->type_name(value)
        ->group(kCommand)
        ->check(CLI::Validator(
            [this, name, min, max](const std::string& v) {
              float x = 0;
              if (engine::ParseFloatText(v, x) && std::isfinite(x) && x >= min && x <= max) return std::string();
              return Refuse(name, "expects a number from " + Number(min) + " to " + Number(max) + ", got '" + v + "'");
            },
            ""));
  }

  /// A value that may not be empty (it would silently mean the default, or none); a file may
  /// not be a folder.
  CLI::Option* Text(CLI::App& app, const std::string& name, std::string& out, const std::string& value,
                    const std::string& description, const char* group, bool folder = false) {
    // Binds the option directly to `out`, which keeps its earlier value when the option is not
    // given.
    return app.add_option(name, out, description)
        ->type_name(value)
        ->group(group)
        ->check(CLI::Validator(
            [this, name, folder](const std::string& v) {
              // Emptiness is refused for files and folders alike, but a path that does not exist
              // passes: is_directory reports through `ec` instead of throwing, and some of these
              // files are yet to be written.
              if (v.empty()) return Refuse(name, folder ? "needs a non-empty folder" : "needs a non-empty file");
              std::error_code ec;
              // Caught here rather than after the window opened and the scene loaded, or not at
              // all: a folder reads as an empty script.
              if (!folder && std::filesystem::is_directory(v, ec)) return Refuse(name, "expects a file, got the folder '" + v + "'");
              return std::string();
            },
            ""));
  }

  /// Refuses an empty value, which would silently mean the default.
  CLI::Validator NonEmpty(const std::string& name, const std::string& what) {
    return CLI::Validator(
        [this, name, what](const std::string& v) { return v.empty() ? Refuse(name, "needs a non-empty " + what) : std::string(); },
        "");
  }

  /// "WxH", each side in `range`.
  CLI::Option* Size(CLI::App& app, const std::string& name, const std::string& description, Range range,
                    std::function<void(int, int)> store, const char* group, const std::string& byDefault = "") {
    // Only the lower end is put into words, once per side: a minimum of 16 with a default gives
    // "at least 16x16; default 540x960". An upper end would be checked but not mentioned.
    const std::string least = range.min == INT_MIN ? "" : "at least " + std::to_string(range.min) + "x" + std::to_string(range.min);
    const std::string bounds = least.empty() ? "" : " (" + least + ")";
    const std::string notes = least + (least.empty() || byDefault.empty() ? "" : "; ") + (byDefault.empty() ? "" : "default " + byDefault);
    return app.add_option_function<std::string>(
                  name,
                  [store](const std::string& v) {
                    // Splits at the first 'x': "540x960" stores 540 and 960. The check below
                    // splits the same way, so both halves are known to fit an int.
                    const size_t x = v.find('x');
                    store(std::stoi(v.substr(0, x)), std::stoi(v.substr(x + 1)));
                  },
                  description + (notes.empty() ? "" : " (" + notes + ")"))
        ->type_name("WxH")
        ->group(group)
        ->check(CLI::Validator(
            [this, name, range, bounds](const std::string& v) {
              // Each side must be a whole number by itself. "540x960x2" leaves "960x2" as its
              // second half and fails, as do "540x" and a capital X.
              const size_t x = v.find('x');
              int w = 0, h = 0;
              if (x != std::string::npos && ParseWhole(v.substr(0, x), w) && ParseWhole(v.substr(x + 1), h) && range.Holds(w) &&
                  range.Holds(h))
                return std::string();
              return Refuse(name, "expects WIDTHxHEIGHT" + bounds + ", got '" + v + "'");
            },
            ""));
  }

  CLI::Option* Choice(CLI::App& app, const std::string& name, std::string& out, const std::string& value,
                      const std::string& description, std::vector<std::string> choices, const char* group) {
    // Builds the list for the refusal, with "or" before the last: "usual, watcher, random or
    // spam". The comparison below is exact, so case matters.
    std::string list;
    for (size_t i = 0; i < choices.size(); ++i)
      list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    return app.add_option(name, out, description)
        ->type_name(value)
        ->group(group)
        ->check(CLI::Validator(
            [this, name, choices, list](const std::string& v) {
              if (std::find(choices.begin(), choices.end(), v) != choices.end()) return std::string();
              return Refuse(name, "expects " + list + ", got '" + v + "'");
            },
            ""));
  }

  void Game() {
    CLI::App& app = root_;
    app.add_flag("--headless", o_.headless, "run the game without a window")->group(kGame);
    Whole(app, "--frames", o_.frames, "N", "run N frames, then exit", {1}, kGame);
    app.add_flag("--fast", o_.fast, "headless frames as fast as they go (default: at the frame rate, 60 a second)")->group(kGame);
    app.add_flag("--realtime", o_.realtime,
                 "a script's frames at the clock's pace, as a player sees and hears them (default: as fast as they go)")
        ->group(kGame);
    app.add_flag("--autoplay", o_.autoplay, "a scripted player taps animals; one line per level")->group(kGame);
    Whole(app, "--levels", o_.levels, "N", "levels to play with --autoplay", {1}, kGame, "1");
    Choice(app, "--player", o_.player, "NAME",
           "the autoplay player: usual, watcher (taps only animals it saw hunt or grow), random (taps any animal) or "
           "spam (taps every animal in turn, as fast as it can)",
           {"usual", "watcher", "random", "spam"}, kGame);
    Whole(app, "--seed", o_.seed, "S", "seed the random sources (same seed, same run)", {}, kGame);
    Text(app, "--screenshot", o_.screenshot, "FILE", "render --frames N frames and write FILE (PNG)", kGame);
    Size(
        app, "--size", "window or screenshot size in pixels", {16},
        [this](int w, int h) {
          o_.width = w;
          o_.height = h;
        },
        kGame, "540x960");
    Text(app, "--script", o_.script, "FILE", "play the timed actions of FILE in the window, then exit", kGame);
    Whole(app, "--bench-frames", o_.benchFrames, "N",
          "time N frames hidden and N shown (after the script): simulation, scene and UI drawing, and the frame to the end of its swap", {1}, kGame);
    Whole(app, "--level", o_.level, "N", "start at level index N", {0}, kGame);
    app.add_option("--scene", o_.scene,
                   "start in the scene NAME: its file name without folder and extension (tilemap, runner), its "
                   "path in the content folder or its index in the build list")
        ->type_name("NAME")
        ->group(kGame)
        ->check(NonEmpty("--scene", "scene name"));
    // Runs only for the plain game. --fast needs --headless, and --realtime needs a script; the
    // first broken rule is the one reported.
    checks_[&root_] = [this] {
      if (o_.fast && !o_.headless) return "--fast goes with --headless";
      return o_.realtime && o_.script.empty() ? "--realtime goes with --script" : "";
    };
    Whole(app, "--samples", o_.samples, "N",
          "multisampling of the picture, 0 for none", {0}, kGame,
          "4; none when playing on a software renderer");
  }

  void Islands() {
    CLI::App& app = Command("islands", "print a generated island strip",
                            "Prints the island strip the generator of the islands scene (content/scenes/islands.json)\n"
                            "lines up for a length and a seed: one line per piece with its index, its kind and its world\n"
                            "position. Equal arguments print equal text.");
    IslandsOptions& o = o_.islands;
    Whole(app, "--length", o.length, "L", "pieces in the strip (required)", {0, IslandInfo::kMaxLength});
    Whole(app, "--seed", o.seed, "S", "seed of the piece order", {}, kCommand, "0");
    app.add_flag("--json", o.json, "print one JSON object instead")->group(kCommand);
    // `o` is a reference to a member of o_, so capturing it by reference stays valid after this
    // method returns, for as long as the Options object lives. The other commands' checks rely on
    // this too.
    checks_[&app] = [&o] { return o.length ? "" : "--length L is required"; };
  }

  void Runway() {
    CLI::App& app = Command("runway", "print the runway the runner scene lays",
                            "Lays the runway of the runner scene (content/scenes/runner.json) with the scene's own\n"
                            "generator and prints, per segment, the item picked, whether it was forced after a long\n"
                            "turn, its world position and the turn it carries; then the anchor count of each lane\n"
                            "path and where the end piece stands. Give --length (and --seed) or --level. Equal\n"
                            "arguments print equal text.");
    RunwayOptions& o = o_.runway;
    // The leading :: names the class; this method has the same name as it.
    Whole(app, "--length", o.length, "L", "segments to lay", {0, ::Runway::kMaxLength});
    Whole(app, "--seed", o.seed, "S", "seed of the segment choice", {}, kCommand, "0");
    Whole(app, "--level", o.level, "N", "lay the runway of level N of the scene's level list instead", {0});
    app.add_flag("--json", o.json, "print one JSON object instead")->group(kCommand);
    app.add_flag("--check", o.check,
                 "print one line per stretch that runs over an earlier one (three or more pieces back) and exit 1 "
                 "when there is any")
        ->group(kCommand);
    // The order carries meaning: past the first two tests exactly one of --length and --level was
    // given, so the seed test can blame the level.
    checks_[&app] = [&o]() -> std::string {
      if (o.length && o.level) return "give --length or --level, not both";
      if (!o.length && !o.level) return "--length L (or --level N) is required";
      if (o.json && o.check) return "give --json or --check, not both";
      if (o.level && o.seed) return "--seed comes with --length; a level has its own seed";
      return "";
    };
  }

  void TileMap() {
    CLI::App& app = Command("tilemap", "print a generated tile map",
                            "Prints the tile map the runner's map generator builds for a size, an obstacle percent and\n"
                            "a seed: one line per row from the top (y = H-1) down, x from left to right, '#' an\n"
                            "obstacle, '.' a free tile, 'C' the centre; then the candidates drawn, the obstacles\n"
                            "accepted, the candidates rejected and the free tiles. Equal arguments print equal text.");
    TileMapOptions& o = o_.tilemap;
    Size(
        app, "--size", "columns and rows (required; at most " + std::to_string(TileMap::kMaxTiles) + " tiles)", {},
        [&o](int w, int h) { o.size = std::make_pair(w, h); }, kCommand);
    // The help's default is read from o.percent here, so the two cannot drift apart.
    Real(app, "--percent", o.percent, "P", "share of the tiles tried as obstacles", 0, 1);
    Whole(app, "--seed", o.seed, "S", "seed of the tile order", {}, kCommand, "0");
    app.add_flag("--json", o.json, "print one JSON object instead")->group(kCommand);
    app.add_flag("--check", o.check, "also run the reference flood-fill selection and fail on any difference")->group(kCommand);
    checks_[&app] = [&o] { return o.size ? "" : "--size WxH is required"; };
  }

  void Levels() {
    CLI::App& app = Command(
        "levels", "show and fill the level list of a scene",
        "Shows and fills the level list of a scene's puzzle level controller.\n"
        "\n"
        "commands:\n"
        "  list                  every entry (index, name, template, seed, the difficulty of its\n"
        "                        index), what clearance removes, the order after clearance and\n"
        "                        where the stored progress points\n"
        "  fill-from-templates   one entry per template whose name has \"Level \" (natural order)\n"
        "  add-empty             50 blank entries \"Level 1\" .. \"Level 50\"\n"
        "  find-templates TEXT   the templates under content/templates whose name contains TEXT\n"
        "\n"
        "A fill prints the change as a diff, keeps the old file as FILE.bak and writes the new one\n"
        "through a temporary file; nothing in the file but the level list changes.");
    LevelsOptions& o = o_.levelList;
    app.add_option("COMMAND", o.command)->type_name("COMMAND");
    app.add_option("TEXT", o.text)->type_name("TEXT");
    app.add_option("--scene", o.scene,
                   "the scene: its name (file name without folder and extension), its path in the content "
                   "folder or its build index (default: build index 0)")
        ->type_name("S")
        ->group(kCommand)
        ->check(NonEmpty("--scene", "scene name"));
    app.add_flag("--dry-run", o.dryRun, "show the change, write nothing")->group(kCommand);
    app.add_flag("--force", o.force, "replace a list that is not empty")->group(kCommand);
    app.add_flag("--json", o.json, "list: print one JSON object instead")->group(kCommand);
    CLI::App* self = &app;
    // The positionals have no checks of their own, so the command word is judged here. An unknown
    // command is reported before anything about TEXT, which would only distract from the real
    // mistake.
    checks_[&app] = [&o, self]() -> std::string {
      const bool fill = o.command == "fill-from-templates" || o.command == "add-empty";
      if (o.command.empty()) return "expected a command";
      if (o.command != "list" && !fill && o.command != "find-templates") return "unknown command '" + o.command + "'";
      if (o.command == "find-templates" && o.text.empty()) return "find-templates expects the text to look for";
      // Asks whether TEXT was given rather than whether it is empty, so `herd levels list ""` is
      // refused as well.
      if (o.command != "find-templates" && self->count("TEXT")) return "unexpected argument '" + o.text + "'";
      if (o.json && o.command != "list") return "--json goes with list";
      return "";
    };
  }

  void CheckContent() {
    // The command takes the global options alone and has no entry in checks_, so Parse accepts it
    // once nothing is left over. The root owns the app, so the returned reference can be dropped.
    Command("check-content", "load and check every piece of content",
            "Loads every scene of the build list and every template, graph, animator controller,\n"
            "settings asset and image of the content folder, and checks that no shipped scene clears\n"
            "the player's progress (deleteAll). One line per problem, \"<file>: <JSON path>: <what was\n"
            "expected>\"; exit status 1 when there is any.");
  }

  void Balance() {
    CLI::App& app = Command("balance", "win rates and times of four scripted players by level",
                            "Plays every level index from A to B N times without a window, with four scripted players:\n"
                            "  watcher   taps only animals it has seen chasing another or grown by a meal\n"
                            "  usual     goes for an animal seen hunting three times in ten, else any, at a person's pace\n"
                            "  random    taps any animal at random, at a person's pace\n"
                            "  spam      taps every animal in turn, as fast as the rules allow\n"
                            "Each run is a `herd --autoplay` process of its own, J at a time. Prints per level the win\n"
                            "rate of each player and the median seconds to the level's end with the spread (the middle\n"
                            "half of the runs). The same arguments give the same numbers.");
    BalanceOptions& o = o_.balance;
    app.add_option_function<std::string>(
           "--levels",
           [&o](const std::string& v) {
             // "3..7" stores 3 and 7, and a lone "4" stores 4 and 4. The check below has already
             // passed the text, so std::stoi cannot throw.
             const size_t dots = v.find("..");
             const int first = std::stoi(v.substr(0, dots));
             o.levels = std::make_pair(first, dots == std::string::npos ? first : std::stoi(v.substr(dots + 2)));
           },
           "level indices, A..B with 0 <= A <= B <= " + std::to_string(kMaxBalanceLevel) +
               " or one index, within the first scene's list (default: every entry of it)")
        ->type_name("A..B")
        ->group(kCommand)
        ->check(CLI::Validator(
            [this](const std::string& v) {
              const size_t dots = v.find("..");
              int a = 0, b = 0;
              // For a single index the comma expression copies it to `b`, so one range test serves
              // both forms. "..5" and "5.." fail on the empty half, and "3...7" fails because its
              // second half is ".7".
              const bool ok = dots == std::string::npos
                                  ? ParseWhole(v, a) && (b = a, true)
                                  : ParseWhole(v.substr(0, dots), a) && ParseWhole(v.substr(dots + 2), b);
              if (ok && a >= 0 && b >= a && b <= kMaxBalanceLevel) return std::string();
              return Refuse("--levels", "expects A..B with 0 <= A <= B <= " + std::to_string(kMaxBalanceLevel) +
                                            " (or one index), got '" + v + "'");
            },
            ""));
    Whole(app, "--seeds", o.seeds, "N", "runs of each level for each player", {1, kMaxBalanceSeeds}, kCommand, "5");
    Whole(app, "--jobs", o.jobs, "J", "processes at once", {1, kMaxBalanceJobs}, kCommand, "one per processor");
    Text(app, "--csv", o.csv, "FILE", "also write the numbers as CSV", kCommand);
    // This check adds to the one Text installs, so a chart path must be non-empty, not a folder
    // and end in .png. The extension is compared exactly: "a.PNG" is refused, and so is a bare
    // ".png", which the path library treats as a name without extension.
    Text(app, "--chart", o.chart, "FILE.png", "draw win rate and time by level for every player (gnuplot)", kCommand)
        ->check(CLI::Validator(
            [this](const std::string& v) {
              return std::filesystem::path(v).extension() == ".png" ? std::string() : Refuse("--chart", "expects a .png file");
            },
            ""));
  }

  void AnalyticsFeed() {
    CLI::App& app = Command("analytics-feed", "feed the analytics client (the delivery tests' helper)",
                            "track RUN COUNT tracks COUNT design events named RunRUN:<n>, printing each n, then\n"
                            "waits for stdin to close; drain delivers what is stored and prints how many are left.");
    app.group("");  // hidden from the command list
    AnalyticsFeedOptions& o = o_.analyticsFeed;
    app.add_option("ACTION", o.action)->type_name("ACTION");
    app.add_option("RUN", o.run)->type_name("RUN");
    Whole(app, "COUNT", o.count, "COUNT", "", {0});
    CLI::App* self = &app;
    // Positionals fill in order, so a COUNT implies a RUN, and testing RUN is enough to keep extra
    // words away from drain. `track` without a count and `drain 1` both get the usage line.
    checks_[&app] = [&o, self]() -> std::string {
      const bool track = o.action == "track" && self->count("RUN") && self->count("COUNT");
      const bool drain = o.action == "drain" && !self->count("RUN");
      return track || drain ? "" : "expected 'track <run> <count>' or 'drain'";
    };
  }

  // Parsing writes here through references held by the callbacks, so the Options must outlive this
  // object. The checks also hold `this`, so a Definition has to stay where it was built.
  Options& o_;
  CLI::App root_;
  // Rules between a command's options, by the app they belong to; each returns the mistake in
  // words, or "" when there is none.
  std::map<const CLI::App*, std::function<std::string()>> checks_;
  /// The first refusal a value check words; CLI11's own wording is kept for the rest.
  std::string refusal_;
};

}  // namespace

engine::Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  {
    // The inner scope ends the definition, and with it the callbacks that point into `options`,
    // before the result is returned. On a mistake the half-filled options are dropped and only the
    // line is passed on.
    Definition definition(options);
    error = definition.Parse(args);
  }
  if (!error.empty()) return engine::Failure{error};
  return options;
}

// Puts the command's name in front of its arguments and parses the whole as a full command line.
// An empty result means there is nothing left to run: `code` is then 2 after a mistake, written to
// `err`, or 0 after help or version text, written to `out`. When options are returned, `code` is
// left untouched.
std::optional<Options> ParseCommand(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err, int& code) {
  std::vector<std::string> line = {command};
  line.insert(line.end(), args.begin(), args.end());
  auto options = ParseOptions(line);
  if (!options) {
    err << options.Error() << "\n";
    code = 2;
    return std::nullopt;
  }
  if (!options->text.empty()) {
    out << options->text;
    code = 0;
    return std::nullopt;
  }
  return *options;
}

// The exit code comes from `run` when there are options to run with, and otherwise from
// ParseCommand.
int RunCommand(const std::string& command, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               int (*run)(const Options&, std::ostream&, std::ostream&)) {
  int code = 0;
  const std::optional<Options> options = ParseCommand(command, args, out, err, code);
  return options ? run(*options, out, err) : code;
}

// Shared with Definition::Error, so mistakes found after parsing can read like those found during
// it: "herd levels: expected a command (see herd levels --help)".
std::string CommandError(const std::string& command, const std::string& what) {
  return "herd " + command + ": " + what + " (see herd " + command + " --help)";
}

std::string VersionText() { return std::string("herd ") + HERD_VERSION + " (git " + HERD_GIT_COMMIT + ")"; }

}  // namespace herd
