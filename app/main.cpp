#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = herd::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(herd::UsageText().c_str(), stdout);
    return 0;
  }
  if (!options->tool.empty()) {
    std::fprintf(stderr, "herd: unknown command '%s' (see --help)\n", options->tool.c_str());
    return 2;
  }

  const std::filesystem::path dataDir =
      options->dataDir.empty() ? engine::Prefs::DefaultDataDir() : std::filesystem::path(options->dataDir);
  engine::Prefs::Open(dataDir);
  struct ClosePrefs {
    ~ClosePrefs() { engine::Prefs::Close(); }
  } closePrefs;

  engine::AppConfig config;
  if (!options->contentDir.empty()) config.contentDir = options->contentDir;
  engine::Application app(config);
  try {
    app.LoadSceneNow(0);
  } catch (const engine::ContentError& e) {
    engine::Log::Error(e.what());
    return 1;
  }
  const float dt = 1.0f / 60.0f;
  if (options->frames > 0) app.RunFrames(options->frames, dt);
  else
    while (!app.QuitRequested()) app.Step(dt);
  return 0;
}
