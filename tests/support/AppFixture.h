#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/Log.h"

namespace herd::test {

/// A folder under the system temp folder, removed with the fixture.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }
  /// Writes `text` to a file below the folder, creating sub-folders.
  void Write(const std::string& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

/// An application with its own content folder, stepped with a fixed 1/60 s frame.
class AppTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  void TearDown() override;

  /// Starts the application on the temporary content folder (or the shipped one).
  void StartApp(bool shippedContent = false);
  void Step(int frames = 1) { app->RunFrames(frames, kDt); }
  void RunFor(float seconds) { app->RunFor(seconds, kDt); }

  TempDir content;
  std::unique_ptr<engine::Application> app;
};

}  // namespace herd::test
