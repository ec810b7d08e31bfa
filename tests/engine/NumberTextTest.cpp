#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "engine/NumberText.h"

namespace {

// The web build reads numbers through ParseFloatText; natively it must read exactly what
// std::from_chars reads, or a script or a flag would mean one thing on one platform only.
TEST(NumberText, ReadsWhatFromCharsReads) {
  const char* cases[] = {"0",    "1",     "-1",   "0.5",  ".5",     "5.",    "-0.25", "1e3",   "1E-3", "2.5e+2",
                         "007",  "inf",   "-inf", "nan",  "",       "-",     " 1",    "1 ",    "+1",   "--1",
                         "0x10", "-0x1",  "1,5",  "1.2.3", "e5",    "1e",    "1e+",   "abc",   "1f",   "3.4e38",
                         "1e39", "-1e39", "1e-50", "1e-40", "1e-38", "3.5e38", "0.1",  "16777217", "123456789.125",
                         "nan(abc)", "infinity", "INF", "NaN", "-nan", "1e-4000"};
  for (const std::string text : cases) {
    float expected = -7, got = -7;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    const bool fromChars = ec == std::errc() && end == text.data() + text.size();
    EXPECT_EQ(engine::ParseFloatText(text, got), fromChars) << "'" << text << "'";
    if (fromChars) {
      if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(got)) << "'" << text << "'";
      else
        EXPECT_EQ(got, expected) << "'" << text << "'";
    } else {
      EXPECT_EQ(got, -7) << "'" << text << "': a refused text leaves the value alone";
    }
  }
}

}  // namespace
