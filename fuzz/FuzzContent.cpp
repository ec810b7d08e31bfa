// Feeds one scene file to the content loader: any input must load or be refused with a
// ContentError, never crash, hang or leak. Templates, assets and animators the input names come
// from a copy of the shipped content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/Errors.h"
#include "engine/Log.h"

namespace {
std::filesystem::path contentDir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  contentDir = fs::temp_directory_path() / ("herd-fuzz-content-" + std::to_string(::getpid()));
  fs::remove_all(contentDir);
  fs::copy(HERD_CONTENT_DIR, contentDir, fs::copy_options::recursive);
  fs::create_directories(contentDir / "fuzz");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(contentDir, ignored);
  });
  engine::Log::ConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(contentDir / "fuzz/input.json", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Each application has its own caches: nothing read for one input is reused for the next.
  engine::AppConfig config;
  config.contentDir = contentDir;
  engine::Application app(config);
  try {
    app.LoadSceneFileNow("fuzz/input.json", -1);
    app.Step(1.0f / 60.0f);
  } catch (const engine::ContentError&) {
  }
  return 0;
}
