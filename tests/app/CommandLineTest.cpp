/*
 * Starts the herd program through a shell and checks its exit code and printed text, after first
 * checking flag parsing in-process through ParseOptions. RunHerd is the one way the tests here
 * launch the program, and it hands back a RunResult. The tests build small content trees in
 * temporary folders, so a run's outcome shows which content was found and which scene was loaded.
 * Across the tests, exit code 0 is a good run, 1 is content that fails to load and 2 is a command
 * line that is refused.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Options.h"
#include "support/AppFixture.h"
#include "support/ErrorOf.h"

namespace {

struct RunResult {
  int exitCode;
  std::string output;
};

// Runs the real executable with stderr folded into the captured output.
RunResult RunHerd(const std::string& args, const std::string& folder = "", const std::string& binary = HERD_BINARY) {
  // The folder is single-quoted for the shell, so a path with spaces works but one holding a
  // single quote does not. Because of &&, the program does not start when cd fails. The
  // redirection belongs to the program, not to cd.
  const std::string command = (folder.empty() ? "" : "cd '" + folder + "' && ") + binary + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  std::array<char, 512> buf{};
  while (pipe && std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
  // pclose waits for the program to end, so its status is known before it is decoded. If the pipe
  // could not be opened, or the program was ended by a signal, exitCode is -1, which no test here
  // expects.
  int status = pipe ? ::pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(CommandLine, BadFlagsAreRefusedWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Whole messages are compared, so a change of wording in the parser must be made here too. The
  // rows tell apart a missing value, a malformed value, an empty value and a folder given where a
  // file is needed.
  const Case cases[] = {
      {{"--bogus"}, "herd: unknown option '--bogus' (see --help)"},
      {{"--frames"}, "herd: option '--frames' needs a value (see --help)"},
      {{"--frames", "ten"}, "herd: option '--frames' expects a whole number of at least 1, got 'ten'"},
      {{"--levels", "0"}, "herd: option '--levels' expects a whole number of at least 1, got '0'"},
      {{"--size", "big"}, "herd: option '--size' expects WIDTHxHEIGHT (at least 16x16), got 'big'"},
      {{"--data-dir", ""}, "herd: option '--data-dir' needs a non-empty folder"},
      {{"--content-dir", ""}, "herd: option '--content-dir' needs a non-empty folder"},
      {{"--screenshot", ""}, "herd: option '--screenshot' needs a non-empty file"},
      {{"--script", ""}, "herd: option '--script' needs a non-empty file"},
      {{"--script", "/"}, "herd: option '--script' expects a file, got the folder '/'"},
      {{"--screenshot", "/tmp"}, "herd: option '--screenshot' expects a file, got the folder '/tmp'"},
  };
  for (const Case& c : cases) EXPECT_EQ(herd::test::ErrorOf(herd::ParseOptions(c.args)), c.error);
  // The value -3 starts with a dash, yet it must be read as the value of --seed and not as another
  // option.
  auto ok = herd::ParseOptions({"--headless", "--frames", "5", "--seed", "-3", "--size", "540x960"});
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->headless);
  EXPECT_EQ(ok->frames, 5);
  EXPECT_EQ(ok->seed, -3);
  EXPECT_EQ(ok->width, 540);
}

TEST(CommandLine, HelpListsTheOptionsAndHeadlessRunsTheShippedScene) {
  RunResult help = RunHerd("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* flag : {"--headless", "--frames", "--autoplay", "--screenshot", "--data-dir"})
    EXPECT_NE(help.output.find(flag), std::string::npos) << flag;

  herd::test::TempDir data;
  // The run gets a data folder of its own, which is removed with the TempDir, so results do not
  // depend on earlier runs.
  RunResult run = RunHerd("--headless --frames 5 --data-dir " + data.Path().string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(RunHerd("--nope").exitCode, 2);
}

TEST(CommandLine, ABrokenSceneStopsTheProgramWithItsErrorLine) {
  herd::test::TempDir content, data;
  // Scene paths in build.json are relative to the content folder, and the error line below names
  // the scene by that same relative path.
  content.Write("build.json", R"({"scenes": ["scenes/broken.json"]})");
  content.Write("scenes/broken.json", R"({"objects": [{"components": [{"type": "NoSuchThing"}]}]})");
  RunResult run = RunHerd("--headless --frames 2 --content-dir " + content.Path().string() + " --data-dir " +
                          data.Path().string());
  EXPECT_EQ(run.exitCode, 1);
  // The message leads to the fault by file and then by JSON path: first object, first component,
  // its type field. The search is for a substring, so other output around it is allowed.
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
  // The name mine has no leading slash, so it resolves only because RunHerd first changes into the
  // folder of place.
  const RunResult relative = RunHerd("--headless --frames 2 --content-dir mine --data-dir " + data.Path().string(),
                                     place.Path().string());
  EXPECT_EQ(relative.exitCode, 0) << relative.output;

  // An installed tree: <prefix>/bin/herd and <prefix>/share/herd/content, started from '/'.
  namespace fs = std::filesystem;
  // The bin folder must exist before the copy, since copy_file does not create parent folders.
  fs::create_directories(place.Path() / "prefix/bin");
  fs::copy_file(HERD_BINARY, place.Path() / "prefix/bin/herd");
  place.Write("prefix/share/herd/content/build.json", R"({"scenes": ["scenes/installed.json"]})");
  // Installed is deliberately no known component type. The resulting error names installed.json,
  // which proves that the copy beside the executable was read; a clean exit could not tell it from
  // other content.
  place.Write("prefix/share/herd/content/scenes/installed.json", R"({"objects": [{"components": [{"type": "Installed"}]}]})");
  const RunResult installed =
      RunHerd("--headless --frames 2 --data-dir " + data.Path().string(), "/", (place.Path() / "prefix/bin/herd").string());
  // Exit code 1 is the wanted result here, because the marker scene cannot load.
  EXPECT_EQ(installed.exitCode, 1);
  EXPECT_NE(installed.output.find("scenes/installed.json: $.objects[0].components[0].type: unknown component type 'Installed'"),
            std::string::npos)
      << installed.output;
}

TEST(CommandLine, DesignerToolsAndNamedScenesRunFromTheProgram) {
  herd::test::TempDir data;
  const RunResult map = RunHerd("tilemap --size 3x1 --percent 1");
  EXPECT_EQ(map.exitCode, 0);
  // With percent 1 all three tiles are candidates. The centre C is rejected and the two sides are
  // accepted, so 3 - 2 leaves 1 free tile.
  EXPECT_NE(map.output.find("#C#\ncandidates=3 accepted=2 rejected=1 free=1\n"), std::string::npos) << map.output;
  EXPECT_EQ(RunHerd("tilemap --size 3").exitCode, 2);

  // As the first word, tilemap runs the tool; after --scene it names a scene from the build list
  // instead.
  const RunResult scene = RunHerd("--scene tilemap --headless --frames 3 --data-dir " + data.Path().string());
  EXPECT_EQ(scene.exitCode, 0) << scene.output;
  const RunResult missing = RunHerd("--scene nowhere --headless --frames 3 --data-dir " + data.Path().string());
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.output.find("herd: no scene 'nowhere' in the build list (see --help)"), std::string::npos)
      << missing.output;
}

}  // namespace
