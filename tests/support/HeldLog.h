#pragma once
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/Log.h"

namespace herd::test {

/// Keeps a passing test run quiet: from the start of the program every logged line is held
/// instead of written to the console, and the lines held since the previous test ended are
/// shown after a test that failed, under its name. Tests that capture lines themselves
/// (`engine::LogCapture`) still receive them.
class HeldLog : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest&) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;
  void OnTestProgramEnd(const ::testing::UnitTest&) override;

 private:
  std::mutex mutex_;  // lines may come from worker threads
  std::vector<engine::LogLine> held_;
  int sinkId_ = -1;
};

}  // namespace herd::test
