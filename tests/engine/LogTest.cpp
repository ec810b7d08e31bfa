/*
 * Checks that log sinks receive complete lines, even when a sink writes to the log itself. The
 * fixture's sink copies matching lines into seen_, and the tests write through engine::Log and
 * compare the copies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

/// Keeps what its sink receives while the test runs.
class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    sink_ = engine::Log::AddSink([this](const engine::LogLine& line) {
      // Other code may log during a test, so only lines that start with the prefix are kept. They
      // are copied because the line's storage is reused.
      if (line.text.rfind("test:", 0) == 0) seen_.push_back(line);
    });
  }
  // The sink captures this, so it must be gone before the fixture is destroyed.
  void TearDown() override { engine::Log::RemoveSink(sink_); }

  std::vector<engine::LogLine> seen_;
  int sink_ = -1;
};

TEST_F(LogTest, LinesArriveWhole) {
  // Long, short, empty-after-prefix and long again: a line reuses the one before's storage.
  const std::vector<std::pair<engine::LogLevel, std::string>> lines = {
      {engine::LogLevel::Info, "test: a line long enough to need the heap for its text, and then some"},
      {engine::LogLevel::Warning, "test: short"},
      {engine::LogLevel::Error, "test:"},
      {engine::LogLevel::Info, "test: " + std::string(300, 'x')},
  };
  for (const auto& [level, text] : lines) engine::Log::Write(level, text);
  ASSERT_EQ(seen_.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(seen_[i].level, lines[i].first) << i;
    EXPECT_EQ(seen_[i].text, lines[i].second) << i;
  }
}

TEST_F(LogTest, ASinkThatLogsLeavesTheOuterLineAlone) {
  std::vector<std::string> afterInner;
  const int logging = engine::Log::AddSink([&](const engine::LogLine& line) {
    // The inner line comes back to this sink too; without this check it would log again without
    // end.
    if (line.text != "test: outer") return;
    engine::Log::Info("test: inner, written from a sink while the outer line is delivered");
    afterInner.push_back(line.text);  // the outer line, still as it was
  });
  engine::Log::Info("test: outer");
  engine::Log::RemoveSink(logging);
  // The fixture's sink was added first, so it has the outer line before the second sink writes the
  // inner one.
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].text, "test: outer");
  EXPECT_EQ(seen_[1].text, "test: inner, written from a sink while the outer line is delivered");
  EXPECT_EQ(afterInner, std::vector<std::string>{"test: outer"});
}

}  // namespace
