/*
 * Checks the herd program's command line at two levels. Parsing rules are tested in-process by
 * handing argument lists to herd::ParseOptions and comparing the exact error text. Behaviour that
 * needs a whole process goes through RunHerd, which starts the built executable in a shell and
 * returns its exit code and merged output: help, version, logging, content lookup and scene
 * loading. Tests that write files do so in temporary folders of their own. In the expected exit
 * codes, 0 is success, 1 is content that fails to load, and 2 is a refused argument, an unknown
 * scene or a missing content folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "analytics/diagnostics/VoskDiagnosticsScreen.h"
#include "app/Options.h"
#include "support/AppFixture.h"
#include "support/ErrorOf.h"

namespace {

// exitCode is -1 when the command could not be started or did not exit normally. output holds
// stdout and stderr together, so a test cannot tell from it which stream a line came from.
struct RunResult {
  int exitCode;
  std::string output;
};

// Runs the real executable with stderr folded into the captured output.
RunResult RunHerd(const std::string& args, const std::string& folder = "", const std::string& binary = HERD_BINARY) {
  // The shell splits args at spaces, so an argument that contains one needs its own quotes; only
  // folder is quoted here. When the cd fails, && skips the program and the shell's own failure
  // code comes back. The redirection belongs to the program alone, not to the cd.
  const std::string command = (folder.empty() ? "" : "cd '" + folder + "' && ") + binary + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  // fgets stops at a newline or after 511 characters, so a longer line arrives in pieces, which
  // the appending joins again.
  std::array<char, 512> buf{};
  while (pipe && std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
  // pclose waits for the process to end, so files it wrote can be read as soon as RunHerd returns.
  // It gives a wait status, not an exit code, hence the unpacking below.
  int status = pipe ? ::pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Calls the parser directly with the arguments alone, without a program name in front. The whole
// message is compared, so a change of wording in the parser has to be made here too.
TEST(CommandLine, BadFlagsAreRefusedWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // A number below the minimum ('0') gets the same message as text that is no number ('ten').
  // Empty values are refused separately from missing ones. The last two rows rely on '/' and
  // '/tmp' being existing folders.
  const Case cases[] = {
      {{"--bogus"}, "herd: unknown option '--bogus' (see --help)"},
      {{"--frames"}, "herd: option '--frames' needs a value (see --help)"},
      {{"--frames", "ten"}, "herd: option '--frames' expects a whole number of at least 1, got 'ten' (see --help)"},
      {{"--levels", "0"}, "herd: option '--levels' expects a whole number of at least 1, got '0' (see --help)"},
      {{"--size", "big"}, "herd: option '--size' expects WIDTHxHEIGHT (at least 16x16), got 'big' (see --help)"},
      {{"--data-dir", ""}, "herd: option '--data-dir' needs a non-empty folder (see --help)"},
      {{"--content-dir", ""}, "herd: option '--content-dir' needs a non-empty folder (see --help)"},
      {{"--screenshot", ""}, "herd: option '--screenshot' needs a non-empty file (see --help)"},
      {{"--script", ""}, "herd: option '--script' needs a non-empty file (see --help)"},
      {{"--script", "/"}, "herd: option '--script' expects a file, got the folder '/' (see --help)"},
      {{"--screenshot", "/tmp"}, "herd: option '--screenshot' expects a file, got the folder '/tmp' (see --help)"},
  };
  for (const Case& c : cases) EXPECT_EQ(herd::test::ErrorOf(herd::ParseOptions(c.args)), c.error);
  // The value after --seed starts with a dash and must still be read as the number -3, not as
  // another option.
  auto ok = herd::ParseOptions({"--headless", "--frames", "5", "--seed", "-3", "--size", "540x960"});
  // An assertion rather than an expectation, because the lines below dereference the result.
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->headless);
  EXPECT_EQ(ok->frames, 5);
  EXPECT_EQ(ok->seed, -3);
  EXPECT_EQ(ok->width, 540);
}

// Every command reads one definition: the global options before or after the command, a flag
// given twice refused wherever it is, the game's options only without a command.
TEST(CommandLine, EveryCommandSharesOneSetOfRules) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The start of each message shows whose rules refused the arguments: 'herd:' for the game, 'herd
  // tilemap:' for a command. A --content-dir before the command and one after it count as the same
  // option given twice. --headless before tilemap is known but misplaced, while after it the
  // option is simply unknown. The 2x2 sizes are below the game's 16x16 minimum, yet the errors
  // expected there concern other arguments, so tilemap reads --size by its own rule.
  const Case cases[] = {
      {{"--headless", "--headless"}, "herd: option '--headless' is given more than once (see --help)"},
      {{"--frames", "2", "--frames", "3"}, "herd: option '--frames' is given more than once (see --help)"},
      {{"tilemap", "--size", "2x2", "--json", "--json"},
       "herd tilemap: option '--json' is given more than once (see herd tilemap --help)"},
      {{"--content-dir", "a", "check-content", "--content-dir", "b"},
       "herd check-content: option '--content-dir' is given more than once (see herd check-content --help)"},
      {{"--headless", "tilemap", "--size", "2x2"},
       "herd tilemap: option '--headless' is the game's, not herd tilemap's (see herd tilemap --help)"},
      {{"tilemap", "--size", "2x2", "--headless"}, "herd tilemap: unknown option '--headless' (see herd tilemap --help)"},
      {{"tilemap", "--size"}, "herd tilemap: option '--size' needs a value (see herd tilemap --help)"},
      {{"tilemap", "--size", "2x2", "extra"}, "herd tilemap: unexpected argument 'extra' (see herd tilemap --help)"},
      {{"nothing"}, "herd: unknown command 'nothing' (see --help)"},
      {{"--fast", "--frames", "3"}, "herd: --fast goes with --headless (see --help)"},
      {{"--player", "lucky"}, "herd: option '--player' expects usual, watcher, random or spam, got 'lucky' (see --help)"},
      {{"runway", "--length", "2", "--level", "0"}, "herd runway: give --length or --level, not both (see herd runway --help)"},
      {{"balance", "--jobs", "0"}, "herd balance: option '--jobs' expects a whole number from 1 to 256, got '0' (see herd balance --help)"},
      {{"--scene", ""}, "herd: option '--scene' needs a non-empty scene name (see --help)"},
      {{"levels", "list", "--scene", ""}, "herd levels: option '--scene' needs a non-empty scene name (see herd levels --help)"},
      {{"analytics-feed", "track", "1"}, "herd analytics-feed: expected 'track <run> <count>' or 'drain' (see herd analytics-feed --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(herd::test::ErrorOf(herd::ParseOptions(c.args)), c.error);
  }
  // The same words with the global options first and then last; both orders must fill the same
  // fields.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--content-dir", "mine", "--data-dir", "d", "levels", "list"},
                                               std::vector<std::string>{"levels", "list", "--content-dir", "mine", "--data-dir", "d"}}) {
    auto parsed = herd::ParseOptions(args);
    ASSERT_TRUE(parsed) << parsed.Error();
    EXPECT_EQ(parsed->tool, "levels");
    EXPECT_EQ(parsed->contentDir, "mine");
    EXPECT_EQ(parsed->dataDir, "d");
    EXPECT_EQ(parsed->levelList.command, "list");
  }
}

TEST(CommandLine, EveryCommandHasHelpAndTheVersion) {
  for (const char* command : {"", "islands", "runway", "tilemap", "levels", "check-content", "balance", "analytics-feed"}) {
    SCOPED_TRACE(command);
    // The game itself is the empty command and gets no prefix, which avoids a doubled space. For
    // 'levels' the prefix is 'levels ', giving 'levels --help' and an expected start of 'usage:
    // herd levels '.
    const std::string prefix = *command ? std::string(command) + " " : "";
    const RunResult help = RunHerd(prefix + "--help");
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match only at the start of the text, so this is a starts-with
    // test.
    EXPECT_EQ(help.output.rfind("usage: herd " + prefix, 0), 0u) << help.output;
    EXPECT_NE(help.output.find("--content-dir DIR"), std::string::npos) << help.output;
    const RunResult version = RunHerd(prefix + "--version");
    EXPECT_EQ(version.exitCode, 0);
    // HERD_TEST_VERSION must be a string literal, as it is joined to its neighbours at compile
    // time. The text after '(git ' differs between builds and is left unchecked.
    EXPECT_EQ(version.output.rfind("herd " HERD_TEST_VERSION " (git ", 0), 0u) << version.output;
  }
  // The hidden command stays out of the list.
  EXPECT_EQ(RunHerd("--help").output.find("analytics-feed"), std::string::npos);
  // The diagnostics screen's "Version:" line names the same one version.
  EXPECT_STREQ(VoskDiagnosticsScreen::kProductVersion, HERD_TEST_VERSION);
}

// Runs the same short game quietly and then with --verbose. The console may show the two sample
// lines only in the second run, while the log file receives them without the flag too.
TEST(CommandLine, DiagnosticLinesGoToTheLogFileAndToTheConsoleOnlyWhenVerbose) {
  const std::string screen = "720 x 1280";  // the level controller's line, through the log
  const std::string module = "Could not load module 'com.pelmor'";  // the state machine's, on std::clog
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "quiet");
    // Made anew for each pass, so the log of the quiet run cannot satisfy the checks on the
    // verbose one.
    herd::test::TempDir data;
    const RunResult run =
        RunHerd("--headless --frames 5 --data-dir " + data.Path().string() + (verbose ? " --verbose" : ""));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The comparison with verbose tests both directions at once: the line must be present with the
    // flag and absent without it.
    for (const std::string& line : {screen, module})
      EXPECT_EQ(run.output.find(line) != std::string::npos, verbose) << line << " in:\n" << run.output;
    std::ifstream log(data.Path() / "herd.log");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(screen), std::string::npos) << "the log file has every line";
    if (!verbose) {
      EXPECT_NE(logged.find(module), std::string::npos);
      // A build without analytics keys is no news to a player.
      EXPECT_EQ(run.output.find("no collector keys"), std::string::npos) << run.output;
    }
  }
  // Errors still reach the console.
  herd::test::TempDir data;
  // Run without --verbose, so the message has to reach the console by itself.
  const RunResult bad = RunHerd("--headless --scene nowhere --data-dir " + data.Path().string());
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.output.find("herd: no scene 'nowhere' in the build list (see --help)"), std::string::npos) << bad.output;
}

TEST(CommandLine, HelpListsTheOptionsAndHeadlessRunsTheShippedScene) {
  RunResult help = RunHerd("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* flag : {"--headless", "--frames", "--autoplay", "--screenshot", "--data-dir"})
    EXPECT_NE(help.output.find(flag), std::string::npos) << flag;

  herd::test::TempDir data;
  // No --content-dir is given, so the program has to find its content unaided. Ending with code 0
  // after five frames shows that the default scene loads and that --frames stops the run.
  RunResult run = RunHerd("--headless --frames 5 --data-dir " + data.Path().string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(RunHerd("--nope").exitCode, 2);
}

// A content error must name the file and the JSON path of the bad value. The scene has one object
// with one component, hence the index 0 twice in the expected path. The exit code is 1 here,
// unlike the 2 of a bad argument.
TEST(CommandLine, ABrokenSceneStopsTheProgramWithItsErrorLine) {
  herd::test::TempDir content, data;
  content.Write("build.json", R"({"scenes": ["scenes/broken.json"]})");
  content.Write("scenes/broken.json", R"({"objects": [{"components": [{"type": "NoSuchThing"}]}]})");
  RunResult run = RunHerd("--headless --frames 2 --content-dir " + content.Path().string() + " --data-dir " +
                          data.Path().string());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("error: scenes/broken.json: $.objects[0].components[0].type: unknown component type "
                            "'NoSuchThing'"),
            std::string::npos)
      << run.output;
}

// Where the content is found: a relative --content-dir from the working folder; without one, an
// installed copy beside the executable, wherever it is started from.
TEST(CommandLine, ContentIsFoundFromARelativeFolderAndBesideAnInstalledProgram) {
  herd::test::TempDir place, data;
  place.Write("mine/build.json", R"({"scenes": ["scenes/empty.json"]})");
  place.Write("mine/scenes/empty.json", R"({"objects": []})");
  // The shell changes to the temporary folder first, so 'mine' resolves there. The paths of the
  // executable and the data folder must not depend on the working folder.
  const RunResult relative = RunHerd("--headless --frames 2 --content-dir mine --data-dir " + data.Path().string(),
                                     place.Path().string());
  EXPECT_EQ(relative.exitCode, 0) << relative.output;

  // An installed tree: <prefix>/bin/herd and <prefix>/share/herd/content, started from '/'.
  namespace fs = std::filesystem;
  fs::create_directories(place.Path() / "prefix/bin");
  // copy_file carries the permission bits over, so the copy can be executed. It throws if the
  // target already exists.
  fs::copy_file(HERD_BINARY, place.Path() / "prefix/bin/herd");
  place.Write("prefix/share/herd/content/build.json", R"({"scenes": ["scenes/installed.json"]})");
  // The unknown type 'Installed' serves as a marker. The error that names it proves that this copy
  // of the content was read, which is why the run below is expected to fail with 1.
  place.Write("prefix/share/herd/content/scenes/installed.json", R"({"objects": [{"components": [{"type": "Installed"}]}]})");
  const RunResult installed =
      RunHerd("--headless --frames 2 --data-dir " + data.Path().string(), "/", (place.Path() / "prefix/bin/herd").string());
  EXPECT_EQ(installed.exitCode, 1);
  EXPECT_NE(installed.output.find("scenes/installed.json: $.objects[0].components[0].type: unknown component type 'Installed'"),
            std::string::npos)
      << installed.output;

  // A copy without content beside it says so; it never falls back to the build machine's
  // source tree.
  fs::create_directories(place.Path() / "bare/bin");
  fs::copy_file(HERD_BINARY, place.Path() / "bare/bin/herd");
  const RunResult bare = RunHerd("check-content", "/", (place.Path() / "bare/bin/herd").string());
  EXPECT_EQ(bare.exitCode, 2);
  // The whole output is compared, so the message must give the resolved folder beside the copied
  // program and nothing may follow it.
  EXPECT_EQ(bare.output, "herd check-content: no content folder at " + (place.Path() / "bare/share/herd/content").string() + "\n");
}

TEST(CommandLine, DesignerToolsAndNamedScenesRunFromTheProgram) {
  herd::test::TempDir data;
  // At --percent 1 all three tiles are candidates. The centre is rejected because it stays open,
  // which leaves two obstacles and one free tile.
  const RunResult map = RunHerd("tilemap --size 3x1 --percent 1");
  EXPECT_EQ(map.exitCode, 0);
  EXPECT_NE(map.output.find("#C#\ncandidates=3 accepted=2 rejected=1 free=1\n"), std::string::npos) << map.output;
  // A size without 'x' and a height is a bad argument, hence 2.
  EXPECT_EQ(RunHerd("tilemap --size 3").exitCode, 2);

  // Here tilemap is a scene name given to the game, not the command of the same name used above.
  const RunResult scene = RunHerd("--scene tilemap --headless --frames 3 --data-dir " + data.Path().string());
  EXPECT_EQ(scene.exitCode, 0) << scene.output;
  const RunResult missing = RunHerd("--scene nowhere --headless --frames 3 --data-dir " + data.Path().string());
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.output.find("herd: no scene 'nowhere' in the build list (see --help)"), std::string::npos)
      << missing.output;
}

}  // namespace
