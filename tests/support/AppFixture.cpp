/*
 * Gives a test its own content folder and an application that TearDown destroys while that folder
 * still exists.
 */
#include "support/AppFixture.h"

#include <random>

namespace herd::test {

TempDir::TempDir() {
  std::random_device rd;
  // Process id and random number keep test processes running side by side apart.
  path_ = std::filesystem::temp_directory_path() /
          ("herd-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
  auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full) << text;
}

void AppTest::StartApp(bool shippedContent) {
  engine::AppConfig config;
  if (!shippedContent) config.contentDir = content.Path();
  app = std::make_unique<engine::Application>(config);
}

void AppTest::TearDown() {
  app.reset();
}

}  // namespace herd::test
