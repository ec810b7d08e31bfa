/*
 * Checks the window-related command-line flags at two levels: in process, by calling ParseOptions
 * and comparing fields and error text, and end to end, by running the built program through a
 * shell and comparing exit code and output. The second part needs HERD_BINARY to name an
 * executable, and its last expectation depends on whether HERD_WINDOW is defined for this test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "app/Options.h"
#include "support/AppFixture.h"
#include "support/ErrorOf.h"

namespace {

TEST(WindowOptions, ScriptBenchLevelAndSamplesFlags) {
  auto o = herd::ParseOptions({"--script", "play.txt", "--bench-frames", "600", "--level", "33", "--samples", "0",
                               "--size", "1280x720"});
  ASSERT_TRUE(o) << o.Error();
  EXPECT_EQ(o->script, "play.txt");
  EXPECT_EQ(o->benchFrames, 600);
  EXPECT_EQ(o->level, 33);
  EXPECT_EQ(o->samples, 0);
  EXPECT_EQ(o->width, 1280);
  EXPECT_EQ(o->height, 720);
  // Zero is a valid level and sample count, so an absent flag has to stay distinguishable from an
  // explicit 0.
  auto plain = herd::ParseOptions({});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->samples.has_value());
  EXPECT_FALSE(plain->level.has_value());

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--bench-frames", "0"}, "herd: option '--bench-frames' expects a whole number of at least 1, got '0' (see --help)"},
      {{"--level", "-1"}, "herd: option '--level' expects a whole number of at least 0, got '-1' (see --help)"},
      {{"--samples", "many"}, "herd: option '--samples' expects a whole number of at least 0, got 'many' (see --help)"},
      {{"--script"}, "herd: option '--script' needs a value (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(herd::test::ErrorOf(herd::ParseOptions(c.args)), c.error);
  }
}

// The shell splits args on spaces, so a single argument must not contain one. Stderr is folded
// into the returned text, because that is where popen would otherwise lose it. If the pipe cannot
// open or the shell does not exit normally, code becomes -1.
std::string RunHerd(const std::string& args, int& code) {
  const std::string command = std::string(HERD_BINARY) + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  std::array<char, 512> buffer{};
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
  const int status = pipe ? ::pclose(pipe) : -1;
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(WindowOptions, DrawingFlagsWithoutAWindowAreRefused) {
  herd::test::TempDir data;
  for (const char* flags : {"--headless --screenshot x.png", "--autoplay --script s.txt", "--headless --bench-frames 5"}) {
    SCOPED_TRACE(flags);
    int code = 0;
    const std::string out = RunHerd(std::string(flags) + " --data-dir " + data.Path().string(), code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(out, "herd: --screenshot, --script and --bench-frames draw in a window; drop --headless and --autoplay\n");
  }
  // No flags conflict here, so the run gets past the option check and fails later, with code 1
  // instead of 2.
  int code = 0;
  const std::string out = RunHerd("--script /nonexistent/play.txt --data-dir " + data.Path().string(), code);
  EXPECT_EQ(code, 1);
#ifdef HERD_WINDOW
  EXPECT_NE(out.find("herd: cannot read the script '/nonexistent/play.txt'"), std::string::npos) << out;
#else
  EXPECT_EQ(out, "herd: this build has no window (HERD_WINDOW is off); use --headless\n");
#endif
}

}  // namespace
