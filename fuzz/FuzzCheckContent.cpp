// Runs check-content over a copy of the shipped content in which the input stands for one file
// (the first byte picks which; a new scene or template among them): whatever the input, the check
// must finish without a crash, hang or leak, and every problem line must begin with the file it
// is about.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "app/CheckContent.h"
#include "engine/Log.h"

namespace {

namespace fs = std::filesystem;

fs::path contentDir;
// The files an input may stand for; those that exist keep their shipped text to put back.
const char* const kPlaces[] = {"build.json",         "scenes/puzzle.json",         "scenes/fuzz.json",
                               "templates/fuzz.json", "templates/animals/cow.json", "graphs/screens.json",
                               "graphs/fuzz.json",    "animators/animal.json",      "settings/animals/cow.json",
                               "settings/fuzz.json"};
std::vector<std::pair<fs::path, std::string>> originals;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  contentDir = fs::temp_directory_path() / ("herd-fuzz-check-" + std::to_string(::getpid()));
  fs::remove_all(contentDir);
  fs::copy(HERD_CONTENT_DIR, contentDir, fs::copy_options::recursive);
  for (const char* place : kPlaces) {
    const fs::path path = contentDir / place;
    originals.emplace_back(path, fs::exists(path) ? Read(path) : std::string());
  }
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(contentDir, ignored);
  });
  engine::Log::ConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto& [path, original] = originals[data[0] % originals.size()];
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  const herd::ContentReport report = herd::CheckContentFolder(contentDir);
  for (const std::string& line : report.problems) {
    const size_t colon = line.find(": ");
    const fs::path named = colon == std::string::npos ? fs::path() : fs::path(line.substr(0, colon));
    std::error_code ec;
    if (named.empty() || !fs::exists(named.is_absolute() ? named : contentDir / named, ec)) std::abort();
  }
  // The next input meets the shipped content again.
  if (original.empty()) fs::remove(path);
  else std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
  return 0;
}
