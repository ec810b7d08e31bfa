/*
 * Runs the whole program as a child process against a collector on the local machine and compares
 * two accounts of the same session. The expected event counts are built from the level reports the
 * program prints, and the actual ones come from what the collector recorded. The same output is
 * then searched for the keys and signatures.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

#include "support/AppFixture.h"
#include "support/LoopbackCollector.h"

namespace {

const std::string kGameKey = "0123456789abcdef0123456789abcdef";
const std::string kSecretKey = "00112233445566778899aabbccddeeff00112233";

TEST(AutoplayDelivery, EachLevelPlayedReachesTheCollectorAsOneStartAndOneEnd) {
  herd::test::TempDir data;
  LoopbackCollector collector(kGameKey, kSecretKey);
  // The keys and the endpoint go in as environment variables of this one command. Standard error
  // is merged into the pipe so that the checks on the output cover it as well.
  const std::string command = "HERD_GA_GAME_KEY=" + kGameKey + " HERD_GA_SECRET_KEY=" + kSecretKey +
                              " HERD_GA_ENDPOINT=" + collector.Endpoint() + " " + HERD_BINARY +
                              " --headless --autoplay --levels 3 --seed 5 --data-dir " + data.Path().string() + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  // Waits for the program to exit, so the collector's records are read only after the program can
  // send nothing more.
  ASSERT_EQ(::pclose(pipe), 0) << output;

  std::map<std::string, int> expected{{"Start:game", 1}, {"vosksdk_start_event", 1}};
  static const std::regex report(R"(level=(\d+) .* result=(won|lost) )");
  int levels = 0;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), report); it != std::sregex_iterator(); ++it) {
    // The report counts levels from 0 and the events from 1: "level=0" with "result=won" expects
    // Start:level_1 and Complete:level_1.
    const std::string level = "level_" + std::to_string(std::stoi((*it)[1]) + 1);
    ++expected["Start:" + level];
    ++expected[((*it)[2] == "won" ? "Complete:" : "Fail:") + level];
    ++levels;
  }
  ASSERT_EQ(levels, 3) << output;
  std::map<std::string, int> progression;
  // Ids without a colon, such as "session_end", are left out of this comparison, apart from the
  // SDK's start event.
  for (const auto& [id, count] : collector.CountsById())
    if (id.find(':') != std::string::npos || id == "vosksdk_start_event") progression[id] = count;
  EXPECT_EQ(progression, expected);
  EXPECT_EQ(collector.CountsById()["session_end"], 1);
  EXPECT_EQ(collector.Problems(), std::vector<std::string>{});
  // Neither key nor any signature reaches the program's output.
  EXPECT_EQ(output.find(kGameKey), std::string::npos);
  EXPECT_EQ(output.find(kSecretKey), std::string::npos);
  for (const auto& signature : collector.Signatures()) EXPECT_EQ(output.find(signature), std::string::npos);
}

}  // namespace
