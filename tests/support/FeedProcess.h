#pragma once
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

/// `herd --data-dir <dir> analytics-feed ...` in a child process, with its stdin and stdout on
/// pipes and the collector's keys and endpoint in its environment.
class FeedProcess {
 public:
  static constexpr const char* kGameKey = "0123456789abcdef0123456789abcdef";
  static constexpr const char* kSecretKey = "00112233445566778899aabbccddeeff00112233";

  /// `stderrFile`, when given, receives the child's log lines.
  FeedProcess(const std::filesystem::path& dataDir, const std::string& endpoint, std::vector<std::string> args,
              const std::filesystem::path& stderrFile = {});
  ~FeedProcess();
  FeedProcess(const FeedProcess&) = delete;
  FeedProcess& operator=(const FeedProcess&) = delete;

  /// The next number the child printed, or -1 at its end.
  long long NextLine();
  /// SIGKILL, then reaps the child.
  void Kill();
  /// Closes the child's stdin (a tracking feed then quits) and waits; its exit code, or -1.
  int Quit();
  int Wait();

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  FILE* stdout_ = nullptr;
};
