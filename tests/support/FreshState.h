#pragma once
#include <gtest/gtest.h>

namespace herd::test {

/// Starts every test with the process-wide state a process of its own would start with, so a
/// whole run in one process (shuffled or not) gives the results CTest's one process per test
/// gives: an empty in-memory preferences store.
class FreshState : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override;
};

}  // namespace herd::test
