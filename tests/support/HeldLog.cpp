/*
 * Collects log lines through a sink and, as each test ends, prints or drops them.
 */
#include "support/HeldLog.h"

#include <cstdio>

namespace herd::test {

void HeldLog::OnTestProgramStart(const ::testing::UnitTest&) {
  engine::Log::ConsoleEnabled(false);
  sinkId_ = engine::Log::AddSink([this](const engine::LogLine& line) {
    std::lock_guard lock(mutex_);
    held_.push_back(line);
  });
}

void HeldLog::OnTestEnd(const ::testing::TestInfo& test) {
  std::vector<engine::LogLine> lines;
  {
    // The swap empties the buffer after passing tests too, so their lines do not appear under a
    // later failure. Printing then runs without the lock, and worker threads can go on logging.
    std::lock_guard lock(mutex_);
    lines.swap(held_);
  }
  if (!test.result()->Failed() || lines.empty()) return;
  std::fprintf(stdout, "--- log of %s.%s ---\n", test.test_suite_name(), test.name());
  std::fflush(stdout);
  for (const engine::LogLine& line : lines) engine::Log::WriteConsole(line);
  std::fprintf(stdout, "--- end of log ---\n");
  std::fflush(stdout);
}

void HeldLog::OnTestProgramEnd(const ::testing::UnitTest&) {
  engine::Log::RemoveSink(sinkId_);
  engine::Log::ConsoleEnabled(true);
}

}  // namespace herd::test
