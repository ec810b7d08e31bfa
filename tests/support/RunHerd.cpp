/*
 * Starts the program with its two output streams on pipes, collects both until they end, then
 * waits for the child and takes its exit code. A run that could not start keeps the exit code -1.
 */
#include "support/RunHerd.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

extern char** environ;

namespace herd::test {

HerdRun RunHerd(const std::vector<std::string>& args) {
  HerdRun run;
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::vector<std::string> argv = {HERD_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  // The pointers lead into the strings of `argv`, so they are gathered after its last insertion
  // and it must outlive the spawn call.
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, HERD_BINARY, &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // Both pipes are read as they fill, so a chatty child never blocks on a full one.
  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  // Ends when both pipes report their end. That needs the write ends closed above: a copy kept
  // here would hold the pipes open.
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) break;
    for (size_t i = 0; i < fds.size(); ++i) {
      // A hang-up also leads to a read: bytes still in the pipe come first, then 0 marks the end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can be read on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (spawned != 0) return run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and gives -1, like one that did not start.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace herd::test
