/*
 * Forks and executes the program with its stdin and stdout on pipes held by the parent. Numbers
 * are read from its output, and it is ended by SIGKILL or by closing its stdin and waiting.
 * Reaping resets the pid, so a later Kill, such as the destructor's, does nothing.
 */
#include "support/FeedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

FeedProcess::FeedProcess(const std::filesystem::path& dataDir, const std::string& endpoint, std::vector<std::string> args,
                         const std::filesystem::path& stderrFile) {
  int in[2], out[2];
  // Close-on-exec: another feed started later must not hold this one's pipes open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Copies made by dup2 do not inherit close-on-exec, so descriptors 0 and 1 survive execv.
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    if (!stderrFile.empty()) {
      const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (err >= 0) dup2(err, 2);
    }
    setenv("HERD_GA_GAME_KEY", kGameKey, 1);
    setenv("HERD_GA_SECRET_KEY", kSecretKey, 1);
    setenv("HERD_GA_ENDPOINT", endpoint.c_str(), 1);
    std::vector<std::string> all = {HERD_BINARY, "--data-dir", dataDir.string(), "analytics-feed"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(HERD_BINARY, argv.data());
    _exit(127);
  }
  // The parent drops the child's pipe ends; holding the write end would keep NextLine from ever
  // seeing end of file.
  close(in[0]);
  close(out[1]);
  stdin_ = in[1];
  stdout_ = fdopen(out[0], "r");
}

FeedProcess::~FeedProcess() {
  Kill();
  if (stdout_) fclose(stdout_);
  if (stdin_ >= 0) close(stdin_);
}

long long FeedProcess::NextLine() {
  long long n = -1;
  return stdout_ && std::fscanf(stdout_, "%lld", &n) == 1 ? n : -1;
}

void FeedProcess::Kill() {
  // A pid of -1 passed to kill would signal every process the user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int FeedProcess::Quit() {
  if (stdin_ >= 0) close(stdin_);
  stdin_ = -1;
  return Wait();
}

int FeedProcess::Wait() {
  int status = 0;
  if (pid_ > 0) waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
