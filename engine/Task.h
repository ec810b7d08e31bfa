#pragma once
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

namespace engine {

enum class TaskStatus { Running, Done, Cancelled, Faulted };

class TaskState;

/// A handle on work that finishes later: done, cancelled or faulted. Copies share the work.
/// A fault nobody looked at (through Status or Error) is logged when the work is dropped.
class Task {
 public:
  Task() = default;
  explicit Task(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}

  /// Done for an empty handle.
  TaskStatus Status() const;
  bool IsCompleted() const { return Status() != TaskStatus::Running; }
  /// The error that faulted the task, or null.
  std::exception_ptr Error() const;

 private:
  std::shared_ptr<TaskState> state_;
};

/// What delays wait on. `After` calls `elapsed` once `delay` has passed, on any thread (the real
/// clock uses a thread of its own), unless `stop` is requested first; then it may not call it.
class DelayClock {
 public:
  virtual ~DelayClock() = default;
  virtual void After(std::chrono::milliseconds delay, std::stop_token stop, std::function<void()> elapsed) = 0;
};

/// A clock that moves only when told, for tests: Advance fires what falls due, on the caller's
/// thread, in order of due time.
class ManualClock final : public DelayClock {
 public:
  ManualClock();
  ~ManualClock() override;
  void After(std::chrono::milliseconds delay, std::stop_token stop, std::function<void()> elapsed) override;
  void Advance(std::chrono::milliseconds by);
  /// Waits not yet due nor stopped.
  size_t Pending() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Repeating timers of the running application. The waiting is done by a clock (a steady clock
/// on one thread of its own unless a test gives another); every continuation runs on the main
/// thread, through Application::Post, at the start of a frame. Shutting down (the application
/// going) cancels every running timer and joins the clock's thread.
class Delays final {
 public:
  /// Replaces the clock of the running application (before any timer starts).
  static void UseClock(std::unique_ptr<DelayClock> clock);

  /// Calls `callback` every `ms` milliseconds until `stop` is requested. The first wait starts
  /// inside the call; a stop requested before it gives a task already done. A stop during a wait
  /// ends the task cancelled without calling `callback`; a throwing `callback` faults it. With
  /// `ms` 0 the loop goes round once per frame, never inside one call.
  static Task Repeat(std::stop_token stop, std::chrono::milliseconds ms, std::function<void()> callback);
};

}  // namespace engine
