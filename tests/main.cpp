#include <gtest/gtest.h>

#include <cstring>

#include "engine/Assert.h"
#include "support/FreshState.h"
#include "support/HeldLog.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A failed engine assertion fails the running test instead of aborting the suite.
  engine::SetAssertHandler([](std::string_view expr, std::string_view file, int line) {
    ADD_FAILURE_AT(std::string(file).c_str(), line) << "assertion failed: " << expr;
  });
  // Log lines are shown only for a failing test, unless --show-log asks for all of them.
  bool showLog = false;
  for (int i = 1; i < argc; ++i) showLog |= std::strcmp(argv[i], "--show-log") == 0;
  auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
  if (!showLog) listeners.Append(new herd::test::HeldLog);
  listeners.Append(new herd::test::FreshState);
  return RUN_ALL_TESTS();
}
