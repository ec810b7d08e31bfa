#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/AnalyticsFeed.h"
#include "app/Autoplay.h"
#include "app/BalanceTool.h"
#include "app/CheckContent.h"
#include "app/LevelsTool.h"
#include "app/ContentLocation.h"
#include "app/IslandTool.h"
#include "app/LogRouting.h"
#include "app/Options.h"
#include "app/RunnerAutoplay.h"
#include "app/RunwayTool.h"
#include "app/SceneChoice.h"
#include "app/TileMapTool.h"
#include "app/WindowRun.h"
#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/platform/Platform.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "runner/LevelController.h"

namespace {

/// What a run of the game holds while it plays, in the order it is made: the preferences store
/// (closed last), the log's routing (before anything can log: the analytics and the scene speak
/// from their first moment), the application and the window. In a browser the frame loop
/// goes on after main has been left, and emscripten unwinds main's frame to leave it (running
/// the destructors of its locals, with wasm exceptions): there the session is never freed.
struct Session {
  struct PrefsOpen {
    explicit PrefsOpen(const std::filesystem::path& dir) { engine::Prefs::Open(dir); }
    ~PrefsOpen() { engine::Prefs::Close(); }
  };
  Session(const herd::Options& o, const std::filesystem::path& dataDir, const engine::AppConfig& config)
      : options(o), prefs(dataDir), logRouting(options, dataDir), app(config) {}

  herd::Options options;
  PrefsOpen prefs;
  herd::LogRouting logRouting;
  engine::Application app;
  std::unique_ptr<herd::WindowRun> window;
};

}  // namespace

int main(int argc, char** argv) {
  // Whatever a command leaves unsaid reads the content this program finds beside itself.
  engine::SetDefaultContentDir(herd::DefaultContentDir());
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = herd::ParseOptions(args);
  if (!options) {
    std::fprintf(stderr, "%s\n", options.Error().c_str());
    return 2;
  }
  if (!options->text.empty()) {
    std::fputs(options->text.c_str(), stdout);
    return 0;
  }
  const std::string& tool = options->tool;
  if (tool == "islands") return herd::RunIslandTool(*options, std::cout, std::cerr);
  if (tool == "analytics-feed") {
    engine::Prefs::Open(options->dataDir.empty() ? engine::Prefs::DefaultDataDir() : std::filesystem::path(options->dataDir));
    return herd::RunAnalyticsFeed(*options);
  }
  if (tool == "runway") return herd::RunRunwayTool(*options, std::cout, std::cerr);
  if (tool == "tilemap") return herd::RunTileMapTool(*options, std::cout, std::cerr);
  if (tool == "levels") return herd::RunLevelsTool(*options);
  if (tool == "check-content") return herd::RunCheckContent(*options);
  if (tool == "balance") return herd::RunBalanceTool(*options);

  // Autoplay plays without a window, as headless runs do.
  const bool headless = options->headless || options->autoplay;
  const bool wantsWindow = !options->screenshot.empty() || !options->script.empty() || options->benchFrames > 0;
  if (headless && wantsWindow) {
    std::fprintf(stderr, "herd: --screenshot, --script and --bench-frames draw in a window; drop --headless and --autoplay\n");
    return 2;
  }

  const std::filesystem::path dataDir =
      options->dataDir.empty() ? engine::Prefs::DefaultDataDir() : std::filesystem::path(options->dataDir);
  engine::AppConfig config;
  config.contentDir = herd::ContentDirOf(*options);
  auto session = std::make_unique<Session>(*options, dataDir, config);
  engine::Application& app = session->app;
  // Seeded before the scene loads: the herd is drawn in the first frame.
  if (options->seed) engine::Random::Seed(static_cast<uint32_t>(*options->seed));
  LevelControllerPuzzle::StartLevel = options->level;
  LevelController::StartLevel = options->level;
  // The window opens before the scene loads, so the scene's first frame knows the screen.
  if (!headless) {
    auto opened = herd::WindowRun::Open(app, session->options);
    if (!opened) {
      std::fprintf(stderr, "%s\n", opened.Error().c_str());
      return 1;
    }
    session->window = std::move(*opened);
  }
  try {
    const auto scene = herd::ChooseScene(app, options->scene);
    if (!scene) {
      engine::Log::Error("herd: " + scene.Error() + " (see --help)");
      return 2;
    }
    if (scene->buildIndex >= 0) app.LoadSceneNow(scene->buildIndex);
    else app.LoadSceneFileNow(scene->path);
  } catch (const engine::ContentError& e) {
    engine::Log::Error(e.what());
    return 1;
  }
  if (options->autoplay && herd::RunnerAutoplay::Plays(app)) {
    // The puzzle's players tap animals; the runner's player has one habit.
    if (options->player != "usual") {
      std::fprintf(stderr, "herd: --player %s plays the puzzle; the runner's autoplayer has one habit (usual)\n",
                   options->player.c_str());
      return 2;
    }
    return herd::RunnerAutoplay(app).Run(options->levels, std::cout) ? 0 : 1;
  }
  if (options->autoplay) {
    std::optional<uint32_t> seed;
    if (options->seed) seed = static_cast<uint32_t>(*options->seed);
    herd::Autoplay player(app, seed, *herd::AutoplayPlayerNamed(options->player));
    return player.Run(options->levels, std::cout) ? 0 : 1;
  }
  if (session->window) {
    // The page's frames go on after main is left: the session is never freed there.
    if constexpr (engine::platform::kBrowser) return session.release()->window->Run();
    return session->window->Run();
  }
  const float dt = 1.0f / 60.0f;
  if (options->frames > 0) {
    app.RunFrames(options->frames, dt);
    return 0;
  }
  // An endless headless run keeps the game's own time, not a core's full speed.
  const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<float>(dt));
  auto next = std::chrono::steady_clock::now();
  while (!app.QuitRequested()) {
    app.Step(dt);
    if (options->fast) continue;
    next += frame;
    const auto now = std::chrono::steady_clock::now();
    // After a stall the clock starts again from now rather than racing to catch up.
    if (next < now) next = now;
    else std::this_thread::sleep_until(next);
  }
  return 0;
}
