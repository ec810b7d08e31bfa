#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

/// The game's executable, built beside this one.
std::filesystem::path HerdExecutable() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "herd";
}

struct Start {
  double seconds = -1;  ///< to the first scene frame shown; negative when it never came
  int windowsOpened = 0;
  double processorSeconds = 0;  ///< the whole run's, user and system, to its exit
};

/// Runs the game in a shown window for one frame and times it from the launch to the line it
/// logs once the scene's first frame is on screen. The log says each window it opens.
Start LaunchOnce(const std::filesystem::path& dataDir, int width, int height) {
  Start start;
  int out[2];
  if (pipe(out) != 0) return start;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string exe = HerdExecutable().string(), size = std::to_string(width) + "x" + std::to_string(height),
                    data = dataDir.string();
  std::vector<std::string> args = {exe, "--size", size, "--frames", "1", "--verbose", "--data-dir", data};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const auto launched = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return start;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd wait{out[0], POLLIN, 0};
    if (poll(&wait, 1, 20000) <= 0) break;  // twenty seconds: it is stuck
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    if (start.seconds < 0 && text.find("first scene frame shown") != std::string::npos)
      start.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
  }
  close(out[0]);
  int status = 0;
  if (start.seconds < 0) kill(pid, SIGKILL);
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  start.processorSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  for (size_t at = text.find("window: "); at != std::string::npos; at = text.find("window: ", at + 1))
    if (text.compare(at, 25, "window: first scene frame") != 0) ++start.windowsOpened;
  return start;
}

/// Start-up of the game to its first scene frame, in a shown window of Arg(0) x Arg(1): with
/// Arg(2) 1 from a data folder an earlier run has used (the usual start: preferences, analytics
/// queue and kept shader programs there), with 0 from an empty one each time (the first start
/// after installing). `cpu_ms` is the processor time of the whole run (to its exit, a little
/// past the frame), `windows_opened` the windows it opened. Needs a display (xvfb-run -a).
void StartToFirstSceneFrame(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const bool warm = state.range(2) != 0;
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                     ("herd-startup-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(base, error);
  if (warm && LaunchOnce(base, width, height).seconds < 0) {
    state.SkipWithError("the game did not show its first scene frame");
    return;
  }
  int windows = 0, runs = 0;
  double processor = 0;
  for (auto _ : state) {
    if (!warm) std::filesystem::remove_all(base, error);
    const Start start = LaunchOnce(base, width, height);
    if (start.seconds < 0) {
      state.SkipWithError("the game did not show its first scene frame");
      break;
    }
    state.SetIterationTime(start.seconds);
    windows += start.windowsOpened;
    processor += start.processorSeconds;
    ++runs;
  }
  std::filesystem::remove_all(base, error);
  if (runs) {
    state.counters["windows_opened"] = static_cast<double>(windows) / runs;
    state.counters["cpu_ms"] = 1e3 * processor / runs;
  }
}
BENCHMARK(StartToFirstSceneFrame)
    ->ArgNames({"w", "h", "warm"})
    ->Args({1280, 720, 1})
    ->Args({540, 960, 1})
    ->Args({1280, 720, 0})
    ->Args({540, 960, 0})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
