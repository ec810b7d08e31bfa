#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "engine/Log.h"
#include "support/AppFixture.h"
#include "support/RunHerd.h"

namespace herd::test {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Headers(const std::string& log) {
  static const std::regex header(R"(---- herd started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC ----\n)");
  return static_cast<int>(std::distance(std::sregex_iterator(log.begin(), log.end(), header), std::sregex_iterator()));
}

// herd.log stays small over many runs: each run begins with a dated header, and a file that
// reached the limit is kept as herd.log.1 (one old file, the one before replaced) while a fresh
// one goes on.
TEST(LogFile, EachRunIsDatedAndAFullFileIsRotatedKeepingOneOld) {
  TempDir data;
  const std::filesystem::path log = data.Path() / "herd.log";
  const std::vector<std::string> run = {"--headless", "--frames", "2", "--data-dir", data.Path().string()};
  ASSERT_EQ(RunHerd(run).exitCode, 0);
  ASSERT_EQ(RunHerd(run).exitCode, 0);
  EXPECT_EQ(Headers(ReadAll(log)), 2) << "two runs, two headers";
  EXPECT_FALSE(std::filesystem::exists(data.Path() / "herd.log.1"));

  std::ofstream(data.Path() / "herd.log.1") << "the oldest\n";
  std::ofstream(log, std::ios::app) << std::string(engine::Log::kFileLimit, 'x') << "\n";
  ASSERT_EQ(RunHerd(run).exitCode, 0);
  const std::string fresh = ReadAll(log), old = ReadAll(data.Path() / "herd.log.1");
  EXPECT_EQ(Headers(fresh), 1);
  EXPECT_EQ(fresh.rfind("---- herd started ", 0), 0u);
  EXPECT_LT(fresh.size(), 64u * 1024);
  EXPECT_EQ(Headers(old), 2) << "the full file, kept whole";
  EXPECT_EQ(old.find("the oldest"), std::string::npos) << "only one old file is kept";
}

}  // namespace
}  // namespace herd::test
