#include <gtest/gtest.h>

#include "engine/Assert.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A failed engine assertion fails the running test instead of aborting the suite.
  engine::SetAssertHandler([](std::string_view expr, std::string_view file, int line) {
    ADD_FAILURE_AT(std::string(file).c_str(), line) << "assertion failed: " << expr;
  });
  return RUN_ALL_TESTS();
}
