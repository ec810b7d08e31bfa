/*
 * Checks that an application creates a service on the first request, returns the same object
 * afterwards, and destroys its services in reverse order of their making.
 */
#include <gtest/gtest.h>

#include "engine/Application.h"

namespace {

struct First final : engine::Service {};
struct Second final : engine::Service {
  // What the later service sees of the services as the application ends.
  static inline bool sawFirst = false, sawItself = true;
  // Application::Current() must still work while the services are being destroyed. The flags start
  // out opposite to the expected values, so the test passes only if this has run.
  ~Second() override {
    sawFirst = engine::Application::Current().FindService<First>() != nullptr;
    sawItself = engine::Application::Current().FindService<Second>() != nullptr;
  }
};

TEST(ServiceTest, FoundOnceMadeOnePerTypeAndGoneWithTheirApplicationLatestFirst) {
  {
    // The inner block ends the application, so that the destructor's findings can be read below.
    engine::Application app;
    EXPECT_EQ(app.FindService<First>(), nullptr);
    First& first = app.GetService<First>();
    EXPECT_EQ(app.FindService<First>(), &first);
    EXPECT_EQ(&app.GetService<First>(), &first);
    EXPECT_EQ(app.FindService<Second>(), nullptr);
    Second& second = app.GetService<Second>();
    EXPECT_EQ(app.FindService<Second>(), &second);
    EXPECT_EQ(app.FindService<First>(), &first);
  }
  EXPECT_TRUE(Second::sawFirst);
  EXPECT_FALSE(Second::sawItself);
  // A later application starts without them.
  engine::Application again;
  EXPECT_EQ(again.FindService<First>(), nullptr);
  EXPECT_EQ(again.FindService<Second>(), nullptr);
}

}  // namespace
