/*
 * Has scripted players play the game's levels many times in child processes of this same
 * executable, then prints a table per level and player and, on request, writes a CSV file and a
 * gnuplot chart. RunBalanceTool installs the signal handlers around Balance, which settles the
 * level range, checks the outputs, lists the runs and hands them to Pool. Pool keeps up to the job
 * limit of children going, gathers their output through pipes and stores each report in its run's
 * own slot, from which Balance sums up. The signal flag and wake pipe in StopSignals are static
 * and tie the handler, Pool's loop and the way out together.
 */
#include "app/BalanceTool.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "app/Autoplay.h"
#include "app/ContentLocation.h"
#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/Result.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "puzzle/LevelListFile.h"

// Handed to posix_spawn and posix_spawnp, so the children and gnuplot get this process's
// environment.
extern char** environ;

namespace herd {
namespace {

namespace fs = std::filesystem;

// Run::player, the summaries and the column numbers in the plots all index by this order. The
// names go to the child as `--player`, so each must be one that AutoplayPlayerNamed knows, and the
// colour and point arrays below must be kept in step.
constexpr std::array<const char*, 4> kPlayers = {"watcher", "usual", "random", "spam"};
/// Each player's colour and point type in the chart.
constexpr std::array<const char*, 4> kPlayerColours = {"#1b7837", "#2166ac", "#b2182b", "#e08214"};
constexpr std::array<int, 4> kPlayerPoints = {7, 9, 5, 13};

// One child's job and its result. The first three fields are set before the pool starts; `report`
// keeps its defaults until Finish has parsed the child's output.
struct Run {
  int level = 0;
  size_t player = 0;
  int seed = 0;
  LevelReport report;
};

struct Summary {
  int runs = 0;
  int wins = 0;
  double median = 0, low = 0, high = 0;  // seconds: median, first and third quartiles
  // A fraction from 0 to 1; the table and the chart multiply it by 100. No runs give 0 instead of
  // a division by zero.
  double WinRate() const { return runs ? static_cast<double>(wins) / runs : 0.0; }
};

/// The q-quantile of sorted values, interpolated between neighbours.
double Quantile(const std::vector<double>& sorted, double q) {
  // Without this, size() - 1 would wrap around for an empty list.
  if (sorted.empty()) return 0;
  // For 10, 20, 30, 40 and q = 0.25, `at` is 0.25 * 3 = 0.75, so the result lies three quarters of
  // the way from 10 to 20: 17.5.
  const double at = q * static_cast<double>(sorted.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(at));
  // At q = 1 `below` is already the last index; the clamp keeps `above` inside the list.
  const size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

/// A run's seed: the same for every player, so they meet the same herds.
int SeedOf(int level, int index) { return static_cast<int>((static_cast<unsigned>(level) * 7919u + static_cast<unsigned>(index) * 104729u + 1u) & 0x7fffffffu); }

// The reading side of FormatReport: the two formats must change together. The text has to begin
// with "level=", all seven values must convert, and the result must be "won" or "lost". `r.won` is
// set inside the condition, and `r` may be partly filled when this returns false.
bool ParseReport(const std::string& out, LevelReport& r) {
  // Room for the seven characters that %7s allows and the terminator.
  char result[8] = {};
  return std::sscanf(out.c_str(), "level=%d herd=%d killers=%d allowance=%d misses=%d result=%7s seconds=%lf", &r.level,
                     &r.herd, &r.killers, &r.allowance, &r.misses, result, &r.seconds) == 7 &&
         ((r.won = std::string(result) == "won") || std::string(result) == "lost");
}

// Trailing newlines go first, otherwise text that ends in one would give an empty last line:
// "a\nb\n" gives "b". Empty text gives an empty string, which Finish takes as no message.
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

/// SIGINT and SIGTERM while the tool runs: the handler only records the signal and writes a byte
/// to a pipe that the pool's poll watches, so no run starts after it and the running ones are
/// stopped; the tool then leaves by its usual way out, which removes its folder, and dies of the
/// same signal once the handlers it replaced are back.
class StopSignals {
 public:
  StopSignals() {
    // The pipe comes before the handlers, so the first signal can already wake the poll.
    // Non-blocking lets Drain stop at an empty pipe and keeps the handler from hanging on a full
    // one; close-on-exec keeps it out of the children.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
    struct sigaction stop {};
    stop.sa_handler = &StopSignals::Handle;
    sigemptyset(&stop.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &stop, &previous_[i]);
  }
  ~StopSignals() {
    // The old handlers return before the pipe is closed, so Handle cannot run with a descriptor
    // that is already gone.
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    for (int& fd : pipe_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  /// The signal that asked the tool to stop, or 0.
  static int Caught() { return caught_; }
  /// Readable once a signal came; -1 without a pipe (the flag is then read after each run).
  static int WakeFd() { return pipe_[0]; }
  // Empties the pipe only; the recorded signal stays set, so callers still learn of the stop from
  // Caught().
  static void Drain() {
    char bytes[16];
    while (pipe_[0] >= 0 && ::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
  }

 private:
  static constexpr std::array<int, 2> kSignals = {SIGINT, SIGTERM};
  // Runs in signal context, so it keeps to a store in a sig_atomic_t and write(), which is
  // async-signal-safe. The flag is set before the byte is sent, so whoever the byte wakes finds
  // the flag set.
  static void Handle(int signal) {
    caught_ = signal;
    // The handler may interrupt code that is about to read errno after a failed call, and write()
    // could change it.
    const int saved = errno;
    if (pipe_[1] >= 0) {
      [[maybe_unused]] const ssize_t wrote = ::write(pipe_[1], "!", 1);  // full: a wake is pending anyway
    }
    errno = saved;
  }
  // Static because a signal handler gets no object to work on. A second signal overwrites the
  // first.
  static inline volatile std::sig_atomic_t caught_ = 0;
  static inline int pipe_[2] = {-1, -1};
  std::array<struct sigaction, 2> previous_{};
};

/// One `herd --autoplay` child, its output read as it comes.
struct Child {
  // Index into the runs vector, which tells Finish where the report belongs.
  size_t run = 0;
  pid_t pid = -1;
  // Read ends of the child's pipes; -1 once closed. A child with both at -1 is ready to be reaped.
  int out = -1, err = -1;
  std::string outText, errText;
  fs::path dataDir;
};

/// The run's own folder under the system's temporary folder: the children's data folders and
/// the chart's files live in it, and it goes with the tool on every way out. Folders that a
/// killed earlier run left (their process gone) are removed when the next one makes its own.
class Scratch {
 public:
  static engine::Result<std::unique_ptr<Scratch>> Make() {
    std::error_code ec;
    const fs::path root = fs::temp_directory_path(ec);
    if (ec) return engine::Failure{"balance: no temporary folder to run in: " + ec.message()};
    RemoveStale(root);
    // mkdtemp replaces the six X in place, so `dir` must be writable and holds the real path
    // afterwards. The process id in the name is what a later RemoveStale checks.
    std::string dir = (root / ("herd-balance-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(dir.data()))
      return engine::Failure{"balance: cannot make a folder in " + root.string() + ": " + std::strerror(errno)};
    return std::unique_ptr<Scratch>(new Scratch(dir));
  }
  ~Scratch() {
    // With an error code the removal reports a failure there instead of throwing it out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  explicit Scratch(fs::path path) : path_(std::move(path)) {}

  /// "herd-balance-<pid>-XXXXXX" whose process no longer runs.
  static void RemoveStale(const fs::path& root) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const std::string prefix = "herd-balance-";
      if (name.rfind(prefix, 0) != 0) continue;
      const size_t dash = name.find('-', prefix.size());
      // The last part must be a dash and six characters. In "herd-balance-4321-AbC123" the prefix
      // is 13 long, the dash sits at 17, and 17 + 7 = 24 is the whole length.
      if (dash == std::string::npos || dash + 7 != name.size()) continue;
      int pid = 0;
      const auto [end, bad] = std::from_chars(name.data() + prefix.size(), name.data() + dash, pid);
      // All the characters between the dashes must be digits of one number. Zero and negative
      // values are refused because kill() would take them as process groups.
      if (bad != std::errc() || end != name.data() + dash || pid <= 0) continue;
      // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves it
      // gone; a folder whose number another process has taken since is kept.
      if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running (or not ours to ask)
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }

  fs::path path_;
};

// Single-threaded: PlayAll fills the free places with Start, sleeps in Wait until a child has
// closed its outputs, then reaps it with Finish. `running_` holds exactly the children that were
// started and not yet reaped.
class Pool {
 public:
  Pool(std::string self, std::string contentDir, int jobs, fs::path scratch)
      : self_(std::move(self)), contentDir_(std::move(contentDir)), jobs_(jobs), scratch_(std::move(scratch)) {}

  /// Plays every run; fails with the first run that failed (the others are waited for).
  engine::Result<void> PlayAll(std::vector<Run>& runs) {
    // The first failure is the one returned, and once it is set no further run starts.
    std::optional<engine::Failure> failure;
    size_t next = 0, done = 0;
    const bool tty = ::isatty(STDERR_FILENO);
    int lastTenth = 0;
    bool announced = false;
    while (done < runs.size()) {
      while (!failure && !StopSignals::Caught() && next < runs.size() && static_cast<int>(running_.size()) < jobs_) {
        if (engine::Result<void> started = Start(runs, next); !started) {
          // No return here: children already started must still be read and reaped, so the loop
          // goes on until `running_` is empty.
          failure = engine::Failure{started.Error()};
          break;
        }
        ++next;
      }
      if (!announced && !running_.empty()) {
        // Once the first runs are under way: a caller that stops the tool may wait for this.
        std::fprintf(stderr, "balance: %zu runs, %d at a time, in %s\n", runs.size(), jobs_, scratch_.c_str());
        announced = true;
      }
      if (const int signal = StopSignals::Caught(); signal && !failure) {
        failure = engine::Failure{"balance: stopped by " + std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                  "; the runs under way were ended"};
        // The children stay in `running_`; their pipes close as they end, and the usual Wait and
        // Finish collect them.
        for (const Child& child : running_) ::kill(child.pid, SIGTERM);
      }
      if (running_.empty()) break;
      Wait();
      for (auto it = running_.begin(); it != running_.end();) {
        if (it->out >= 0 || it->err >= 0) {
          ++it;
          continue;
        }
        // Called after a failure too, since each child has to be reaped and its folder removed;
        // only the first error is kept.
        if (engine::Result<void> finished = Finish(*it, runs); !finished && !failure)
          failure = engine::Failure{finished.Error()};
        it = running_.erase(it);
        ++done;
        // Off a terminal a line is printed only when this rises. With 40 runs, 7 done gives 70 /
        // 40 = 1 and 8 done gives 2, so one line comes every four runs.
        const int tenth = static_cast<int>(done * 10 / runs.size());
        if (tty) {
          std::fprintf(stderr, "\rbalance: %zu/%zu runs", done, runs.size());
        } else if (tenth > lastTenth) {
          std::fprintf(stderr, "balance: %zu/%zu runs\n", done, runs.size());
        }
        lastTenth = tenth;
      }
      if (failure && running_.empty()) break;
    }
    if (tty && done) std::fputs("\n", stderr);
    if (failure) return *failure;
    return {};
  }

 private:
  // Starts one run and adds it to `running_`. Each failure path closes the pipe ends and removes
  // the folder made so far, so a run that did not start leaves nothing to reap.
  engine::Result<void> Start(std::vector<Run>& runs, size_t index) {
    const Run& r = runs[index];
    std::string dir = (scratch_ / ("run-" + std::to_string(index))).string();
    std::error_code made;
    if (!fs::create_directory(dir, made))
      return engine::Failure{"balance: cannot make a folder for a run's preferences: " +
                             (made ? made.message() : std::string("it is there already"))};
    // One level per child, so its standard output carries the single report line that ParseReport
    // expects. The separate data folder keeps children that run side by side out of each other's
    // preferences.
    std::vector<std::string> args = {self_,          "--headless", "--autoplay", "--player", kPlayers[r.player],
                                     "--level",      std::to_string(r.level), "--levels", "1",
                                     "--seed",       std::to_string(r.seed), "--data-dir", dir};
    if (!contentDir_.empty()) args.insert(args.end(), {"--content-dir", contentDir_});
    // These pointers lead into the strings of `args`, which must therefore stay unchanged until
    // the spawn. The list has to end in a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    if (::pipe(out) != 0) {
      // The message is built before the clean-up, which could change errno.
      const engine::Failure failure{"balance: cannot make a pipe: " + std::string(std::strerror(errno))};
      fs::remove_all(dir);
      return failure;
    }
    if (::pipe(err) != 0) {
      const engine::Failure failure{"balance: cannot make a pipe: " + std::string(std::strerror(errno))};
      ::close(out[0]);
      ::close(out[1]);
      fs::remove_all(dir);
      return failure;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    Child child;
    // posix_spawn returns the error number itself, so the message below uses `failed` and not
    // errno.
    const int failed = ::posix_spawn(&child.pid, self_.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent then closes its write ends, whether or not the spawn worked. A read gives end of
    // file only when no write end is open any more, and that is how Wait learns that a child is
    // done.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (failed != 0) {
      ::close(out[0]);
      ::close(err[0]);
      fs::remove_all(dir);
      return engine::Failure{"balance: cannot start " + self_ + ": " + std::strerror(failed)};
    }
    child.run = index;
    child.out = out[0];
    child.err = err[0];
    child.dataDir = dir;
    running_.push_back(std::move(child));
    return {};
  }

  /// Reads what the children wrote until at least one has closed both its outputs.
  void Wait() {
    for (;;) {
      // Built anew on each pass, because the pass before may have closed some of the pipes.
      std::vector<pollfd> fds;
      // Entry i belongs to fds[i]. The pointers into `running_` hold because nothing is added or
      // erased during Wait.
      std::vector<std::pair<Child*, bool>> owners;  // child, is stdout
      for (Child& c : running_) {
        if (c.out >= 0) fds.push_back({c.out, POLLIN, 0}), owners.emplace_back(&c, true);
        if (c.err >= 0) fds.push_back({c.err, POLLIN, 0}), owners.emplace_back(&c, false);
      }
      if (fds.empty()) return;
      const size_t children = fds.size();
      // Added last, past the first `children` entries, so it needs no owner and the reading loop
      // below never touches it.
      if (StopSignals::WakeFd() >= 0) fds.push_back({StopSignals::WakeFd(), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        // A signal interrupts the poll; the next round finds the handler's byte in the wake pipe
        // and returns through the branch below.
        if (errno == EINTR) continue;
        return;
      }
      if (fds.size() > children && (fds.back().revents & POLLIN)) {
        StopSignals::Drain();
        return;  // the caller ends the runs
      }
      bool closed = false;
      for (size_t i = 0; i < children; ++i) {
        // A child that ends without writing may raise only POLLHUP, and the read must still happen
        // to see the end of file.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        auto [child, isOut] = owners[i];
        char buf[4096];
        // One read per ready pipe; poll reports what is left next time. Taking both outputs as
        // they fill keeps a child from blocking on a full pipe. Zero or an error counts as the end
        // of that output.
        const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          (isOut ? child->outText : child->errText).append(buf, static_cast<size_t>(n));
          continue;
        }
        ::close(fds[i].fd);
        (isOut ? child->out : child->err) = -1;
        // True only when this child's second pipe has closed too; the other ready pipes are still
        // read before Wait returns.
        closed = closed || (child->out < 0 && child->err < 0);
      }
      if (closed) return;
    }
  }

  /// Reaps a child; fails when its run gave no report.
  engine::Result<void> Finish(Child& child, std::vector<Run>& runs) {
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    std::error_code ec;
    fs::remove_all(child.dataDir, ec);
    Run& r = runs[child.run];
    // Both a zero exit code and a readable report are needed; either alone counts as a failed run.
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (exited && ParseReport(child.outText, r.report)) return {};
    // The child's own last error line says most, then the signal that ended it. A child that exits
    // with an error but writes nothing falls through to "no report line".
    const std::string why = !LastLine(child.errText).empty() ? LastLine(child.errText)
                            : WIFSIGNALED(status)            ? "stopped by signal " + std::to_string(WTERMSIG(status))
                                                             : "no report line";
    return engine::Failure{"balance: level " + std::to_string(r.level) + ", seed " + std::to_string(r.seed) + ", " +
                           kPlayers[r.player] + " player: " + why};
  }

  std::string self_;
  std::string contentDir_;
  int jobs_;
  fs::path scratch_;
  std::vector<Child> running_;
};

std::string Fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

/// gnuplot's single-quoted string: a quote is written twice.
std::string GnuplotString(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The data file's columns: level, herd, killers, allowance, misses, then per player win rate,
// median, first and third quartile.
std::string WinPlot(const std::string& data) {
  std::string plot = "plot ";
  // Five level columns come first, then four per player, so the win rate of player 2 is in column
  // 6 + 4 * 2 = 14. `data` must already be quoted for gnuplot.
  for (size_t p = 0; p < kPlayers.size(); ++p)
    plot += (p ? ", \\\n     " : "") + data + " using 1:($" + std::to_string(6 + 4 * p) + "*100) with linespoints pt " +
            std::to_string(kPlayerPoints[p]) + " lw 2 lc rgb '" + kPlayerColours[p] + "' title '" + kPlayers[p] + "'";
  return plot + "\n";
}

std::string TimePlot(const std::string& data) {
  std::string plot = "plot ";
  for (size_t p = 0; p < kPlayers.size(); ++p) {
    // The median's column; the quartiles follow it. yerrorlines reads x, y, low and high in that
    // order.
    const size_t c = 7 + 4 * p;
    // Sets the players side by side so their bars do not cover each other: -0.12, -0.04, 0.04 and
    // 0.12 of a level. The 1.5 is the middle of indices 0 to 3 and depends on there being four
    // players.
    const double shift = (static_cast<double>(p) - 1.5) * 0.08;
    plot += (p ? ", \\\n     " : "") + data + " using ($1" + (shift < 0 ? "" : "+") + Fixed(shift, 2) + "):" + std::to_string(c) + ":" +
            std::to_string(c + 1) + ":" + std::to_string(c + 2) + " with yerrorlines pt " + std::to_string(kPlayerPoints[p]) +
            " lw 2 lc rgb '" + kPlayerColours[p] + "' title '" + kPlayers[p] + " (median, middle half)'";
  }
  return plot + "\n";
}

engine::Result<void> DrawChart(const fs::path& dir, const std::string& chart, const std::string& data, int first, int last,
                               int seeds) {
  std::string dataFile = (dir / "herd-balance-data-XXXXXX").string();
  std::string scriptFile = (dir / "herd-balance-plot-XXXXXX").string();
  // mkstemp fills in the names and creates the files; the descriptors are not needed, since the
  // streams open the files again by name.
  const int dataFd = ::mkstemp(dataFile.data());
  const int scriptFd = ::mkstemp(scriptFile.data());
  if (dataFd < 0 || scriptFd < 0) return engine::Failure{"balance: cannot make temporary files for the chart"};
  ::close(dataFd);
  ::close(scriptFd);
  // The temporary stream is destroyed at the end of the statement, so the data is flushed before
  // gnuplot reads it.
  std::ofstream(dataFile) << data;
  const std::string d = GnuplotString(dataFile);
  std::ofstream script(scriptFile);
  // Half a level is added at each end of the x range, so levels 0 to 9 span -0.5 to 9.5 and the
  // shifted points stay inside. When the range spans more than 25, the later "set xtics 5"
  // replaces the step of 1.
  script << "set terminal pngcairo size 960,720 font 'DejaVu Sans,11'\n"
         << "set output " << GnuplotString(chart) << "\n"
         << "set multiplot layout 2,1 title " << GnuplotString("Herd balance: levels " + std::to_string(first) + " to " +
                                                               std::to_string(last) + ", " + std::to_string(seeds) +
                                                               " runs per level and player")
         << "\n"
         << "set grid\nset lmargin 10\nset rmargin 4\nset key inside bottom left box opaque\nset xlabel 'level index'\nset xrange [" << first - 0.5 << ":" << last + 0.5 << "]\n"
         << "set xtics 1\nset mxtics 1\n"
         << (last - first > 25 ? "set xtics 5\n" : "")
         << "set ylabel 'win rate (%)'\nset yrange [0:105]\n"
         << WinPlot(d) << "set key inside top left box opaque\nset ylabel 'seconds to the end'\nset yrange [0:*]\n"
         << TimePlot(d)
         << "unset multiplot\n";
  // Closed before the spawn, so gnuplot finds the whole script on disk.
  script.close();
  std::string program = "gnuplot";
  std::vector<char*> argv = {program.data(), scriptFile.data(), nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, "gnuplot", nullptr, nullptr, argv.data(), environ);
  int status = 0;
  if (failed == 0) ::waitpid(pid, &status, 0);
  // Both files go before the outcome is looked at, so the failure returns below need no clean-up.
  fs::remove(dataFile);
  fs::remove(scriptFile);
  if (failed != 0)
    return engine::Failure{"balance: cannot draw " + chart +
                           ": gnuplot is not installed (scripts/install-deps.sh installs gnuplot-nox)"};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(chart))
    return engine::Failure{"balance: gnuplot could not draw " + chart};
  return {};
}

/// Makes the output's folder and checks the file can be written; a file it had to create for
/// the check is removed again, so a failed run leaves nothing.
engine::Result<void> PrepareOutput(const std::string& output) {
  const fs::path file(output);
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) return engine::Failure{"cannot make the folder of " + output + ": " + ec.message()};
  // Must be asked before the probe, because opening the file creates it.
  const bool existed = fs::exists(file, ec);
  {
    // Append mode leaves the contents of an existing file alone, so an older result survives if
    // the runs fail later.
    std::ofstream probe(file, std::ios::binary | std::ios::app);
    if (!probe) return engine::Failure{"cannot write " + output + ": " + std::strerror(errno)};
  }
  if (!existed) fs::remove(file, ec);
  return {};
}

std::string SelfPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

// Returns the exit code: 0 when all is done, 1 for a failure, 2 for a level range past the list.
int Balance(const Options& options) {
  const BalanceOptions& o = options.balance;
  const int seeds = o.seeds;
  // hardware_concurrency() may return 0 when the count is unknown; at least one job is needed for
  // any run to start.
  const int jobs = o.jobs.value_or(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  const std::string& csv = o.csv;
  const std::string& chart = o.chart;
  const std::string& contentDir = options.contentDir;
  std::optional<std::pair<int, int>> range = o.levels;
  {
    // The list the autoplay plays, the first scene's: every entry of it by default, and no
    // index past it (the game would play another entry under that index's label).
    engine::AppConfig config;
    config.contentDir = ContentDirOf(options);
    // Lives only in this block, to read the level list; it is gone before the first child starts.
    engine::Application app(config);
    try {
      LevelListFile file(app.BuildList().at(0));
      const int count = static_cast<int>(file.Controller().levelList.size());
      // An empty list has to stop here: the default range would become 0 to -1.
      if (count == 0) throw engine::ContentError(file.ScenePath() + ": " + file.ListPlace() + ": the level list is empty");
      if (range && range->second >= count) {
        std::fprintf(stderr, "herd balance: option '--levels' goes to %d, past the level list of %s (%d entries, 0..%d)\n",
                     range->second, file.ScenePath().c_str(), count, count - 1);
        return 2;
      }
      if (!range) range = std::make_pair(0, count - 1);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "herd balance: %s\n", e.what());
      return 1;
    }
  }
  // The outputs' folders first: a file that cannot be written fails now, not after every run.
  for (const std::string& output : {csv, chart}) {
    if (output.empty()) continue;
    if (engine::Result<void> ready = PrepareOutput(output); !ready) {
      std::fprintf(stderr, "herd balance: %s\n", ready.Error().c_str());
      return 1;
    }
  }
  engine::Result<std::unique_ptr<Scratch>> made = Scratch::Make();
  if (!made) {
    // Scratch's messages already begin with "balance:", so only "herd" goes in front.
    std::fprintf(stderr, "herd %s\n", made.Error().c_str());
    return 1;
  }
  // Held until Balance returns, so the folder outlasts the pool and the chart, and every return
  // below removes it.
  const std::unique_ptr<Scratch> scratch = std::move(*made);
  const std::string self = SelfPath();
  if (self.empty()) {
    std::fprintf(stderr, "herd balance: cannot find the herd executable to run (/proc/self/exe)\n");
    return 1;
  }

  std::vector<Run> runs;
  // Ordered by level, then seed index, then player: 2 levels with 3 seeds make 2 * 3 * 4 = 24
  // runs. For level 2 and index 3 the seed is 15838 + 314187 + 1 = 330026, shared by all four
  // players.
  for (int level = range->first; level <= range->second; ++level)
    for (int i = 0; i < seeds; ++i)
      for (size_t p = 0; p < kPlayers.size(); ++p) runs.push_back({level, p, SeedOf(level, i), {}});
  Pool pool(self, contentDir, jobs, scratch->Path());
  if (engine::Result<void> played = pool.PlayAll(runs); !played) {
    std::fprintf(stderr, "%s\n", played.Error().c_str());
    return 1;
  }

  // Per level and player, in the order of the runs, so the numbers never depend on which
  // process finished first.
  const int levels = range->second - range->first + 1;
  // Rows count from the first level played: for levels 5 to 7, level 6 is row 1.
  std::vector<std::array<Summary, kPlayers.size()>> summaries(static_cast<size_t>(levels));
  std::vector<LevelReport> shape(static_cast<size_t>(levels));
  for (int l = 0; l < levels; ++l)
    for (size_t p = 0; p < kPlayers.size(); ++p) {
      std::vector<double> seconds;
      Summary& s = summaries[static_cast<size_t>(l)][p];
      for (const Run& r : runs)
        if (r.level == range->first + l && r.player == p) {
          ++s.runs;
          s.wins += r.report.won ? 1 : 0;
          seconds.push_back(r.report.seconds);
          // Each run of the level overwrites this, so the herd, killers, allowance and misses
          // printed are those of its last run in the list.
          shape[static_cast<size_t>(l)] = r.report;
        }
      std::sort(seconds.begin(), seconds.end());
      s.median = Quantile(seconds, 0.5);
      s.low = Quantile(seconds, 0.25);
      s.high = Quantile(seconds, 0.75);
    }

  std::cout << "balance: levels " << range->first << ".." << range->second << ", " << seeds
            << " runs per level and player; seconds from the start of play to the level's end\n"
            << "                              ";
  std::string header = "level  herd  killers  allow  miss", csvText = "level,herd,killers,allowance,misses";
  for (const char* player : kPlayers) {
    char name[40];
    // A player's block is 29 characters wide in three places: this name, the header text below and
    // the row format further down. A change to one needs the same change in the others.
    std::snprintf(name, sizeof name, "  %-27s", player);
    std::cout << name;
    header += "    won  median  middle half ";
    for (const char* column : {"runs", "win_rate", "median_s", "p25_s", "p75_s"})
      csvText += std::string(",") + player + "_" + column;
  }
  while (!header.empty() && header.back() == ' ') header.pop_back();
  std::cout << "\n" << header << "\n";
  csvText += "\n";
  std::string data;
  for (int l = 0; l < levels; ++l) {
    const LevelReport& d = shape[static_cast<size_t>(l)];
    char line[256];
    std::snprintf(line, sizeof line, "%5d  %4d  %7d  %5d  %4d", range->first + l, d.herd, d.killers, d.allowance, d.misses);
    std::string text = line;
    std::string row = std::to_string(range->first + l) + "," + std::to_string(d.herd) + "," + std::to_string(d.killers) +
                      "," + std::to_string(d.allowance) + "," + std::to_string(d.misses);
    // The chart's data has no run count, unlike the CSV row, so the column numbers in WinPlot and
    // TimePlot do not fit the CSV.
    data += std::to_string(range->first + l) + " " + std::to_string(d.herd) + " " + std::to_string(d.killers) + " " +
            std::to_string(d.allowance) + " " + std::to_string(d.misses);
    for (const Summary& s : summaries[static_cast<size_t>(l)]) {
      std::snprintf(line, sizeof line, "  %4.0f%%  %6.1f  %5.1f-%-6.1f", s.WinRate() * 100, s.median, s.low, s.high);
      text += line;
      row += "," + std::to_string(s.runs) + "," + Fixed(s.WinRate(), 4) + "," + Fixed(s.median, 2) + "," + Fixed(s.low, 2) + "," +
             Fixed(s.high, 2);
      data += " " + Fixed(s.WinRate(), 4) + " " + Fixed(s.median, 2) + " " + Fixed(s.low, 2) + " " + Fixed(s.high, 2);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::cout << text << "\n";
    csvText += row + "\n";
    data += "\n";
  }
  // The table is already printed by now, so a failure here or in the chart does not lose the
  // numbers.
  if (!csv.empty()) {
    std::ofstream out(csv, std::ios::binary);
    out << csvText;
    if (!out) {
      std::fprintf(stderr, "herd balance: cannot write %s\n", csv.c_str());
      return 1;
    }
  }
  if (!chart.empty()) {
    if (engine::Result<void> drawn = DrawChart(scratch->Path(), chart, data, range->first, range->second, seeds); !drawn) {
      std::fprintf(stderr, "%s\n", drawn.Error().c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int RunBalanceTool(const Options& options) {
  int code = 0, signal = 0;
  {
    // The block ends the life of `stops` before the raise below. With its handler still in place,
    // the raise would only record the signal again and the tool would return as if nothing had
    // happened.
    const StopSignals stops;
    code = Balance(options);  // its folder and children are gone when it returns
    signal = StopSignals::Caught();
  }
  // If the caller had the signal ignored, the raise does nothing and `code` is returned as usual.
  if (signal) ::raise(signal);  // the handlers it replaced are back: ends as a stopped tool does
  return code;
}

}  // namespace herd
