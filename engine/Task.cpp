/*
 * Calls a callback over and over with a wait between rounds, until a stop, a throw or the end of
 * the application. Delays::Repeat builds a RepeatLoop whose Next asks the DelayClock for a wait.
 * When the wait ends, perhaps on the clock's own thread, it only posts to the application, and the
 * posted Elapsed runs the callback and enters Next again. The loop and its Task handles share one
 * TaskState, through which the outcome is read. DelayService owns the clock and knows the loops
 * weakly, so that shutdown can cancel them.
 */
#include "engine/Task.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/platform/Platform.h"

namespace engine {

/// Touched on the main thread only: the loops run there.
class TaskState {
 public:
  ~TaskState() {
    if (status == TaskStatus::Faulted && !observed) Log::Error("a repeating timer stopped on an error nobody looked at: " + What());
  }
  void Finish(TaskStatus s, std::exception_ptr e = nullptr) {
    // The first outcome stands: a cancel arriving after a fault changes neither status nor error.
    if (status != TaskStatus::Running) return;
    status = s;
    error = std::move(e);
  }
  std::string What() const {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "an error that is not a std::exception";
    }
    return {};
  }

  TaskStatus status = TaskStatus::Running;
  std::exception_ptr error;
  bool observed = false;
};

TaskStatus Task::Status() const {
  if (!state_) return TaskStatus::Done;
  state_->observed = true;
  return state_->status;
}

std::exception_ptr Task::Error() const {
  if (!state_) return nullptr;
  state_->observed = true;
  return state_->error;
}

// --- Clocks -------------------------------------------------------------------------------------

namespace {

struct Due {
  std::chrono::steady_clock::time_point at;
  uint64_t order;
  std::stop_token stop;
  std::function<void()> elapsed;
};

// The std heap functions keep the greatest element in front, so ordering by "later" puts the
// earliest wait there. Equal times fall back to the order of creation: of two waits due at 100 ms
// with orders 3 and 4, 3 fires first.
bool Later(const Due& a, const Due& b) { return a.at != b.at ? a.at > b.at : a.order > b.order; }

/// The real clock: one thread sleeping until the earliest wait falls due.
class SteadyClock final : public DelayClock {
 public:
  SteadyClock() = default;
  ~SteadyClock() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void After(std::chrono::milliseconds delay, std::stop_token stop, std::function<void()> elapsed) override {
    {
      std::lock_guard lock(mutex_);
      // Started by the first wait, so a clock that is never used has no thread. Run blocks on the
      // mutex until this wait is queued.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
      queue_.push_back({std::chrono::steady_clock::now() + delay, next_++, std::move(stop), std::move(elapsed)});
      std::push_heap(queue_.begin(), queue_.end(), Later);
    }
    wake_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (queue_.empty()) {
        wake_.wait(lock);
        continue;
      }
      // A notify means the queue or quit_ changed, so the front is read anew: if the thread sleeps
      // towards 500 ms and a wait for 100 ms arrives, it goes back to sleep for the shorter one.
      if (wake_.wait_until(lock, queue_.front().at) == std::cv_status::no_timeout && !quit_) continue;
      if (quit_) break;
      if (queue_.front().at > std::chrono::steady_clock::now()) continue;
      std::pop_heap(queue_.begin(), queue_.end(), Later);
      Due due = std::move(queue_.back());
      queue_.pop_back();
      // A stopped wait stays queued until its time comes and is dropped here.
      if (due.stop.stop_requested()) continue;
      // Unlocked during the call, because elapsed may call After, which takes the same mutex.
      lock.unlock();
      due.elapsed();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Due> queue_;
  uint64_t next_ = 0;
  bool quit_ = false;
  std::thread thread_;
};

/// The real clock where there are no threads: the application's frame looks for the waits that
/// fell due, at its start; a wait ends at the first frame after its time.
class FrameClock final : public DelayClock {
 public:
  explicit FrameClock(Application& app) : app_(app) {
    hook_ = app_.AddStageHook(FrameStage::Input, [this] { Fire(); });
  }
  // The hook captures this, so it must not outlive the clock.
  ~FrameClock() override { app_.RemoveStageHook(hook_); }
  void After(std::chrono::milliseconds delay, std::stop_token stop, std::function<void()> elapsed) override {
    queue_.push_back({std::chrono::steady_clock::now() + delay, next_++, std::move(stop), std::move(elapsed)});
    std::push_heap(queue_.begin(), queue_.end(), Later);
  }

 private:
  void Fire() {
    // Read once, so waits that fall due while this pass runs are left for the next frame.
    const auto now = std::chrono::steady_clock::now();
    while (!queue_.empty() && queue_.front().at <= now) {
      std::pop_heap(queue_.begin(), queue_.end(), Later);
      Due due = std::move(queue_.back());
      queue_.pop_back();
      if (!due.stop.stop_requested()) due.elapsed();
    }
  }

  Application& app_;
  int hook_ = 0;
  std::vector<Due> queue_;
  uint64_t next_ = 0;
};

}  // namespace

struct ManualClock::Impl {
  std::chrono::steady_clock::time_point now{};
  std::vector<Due> queue;
  uint64_t next = 0;
};

ManualClock::ManualClock() : impl_(std::make_unique<Impl>()) {}
ManualClock::~ManualClock() = default;

void ManualClock::After(std::chrono::milliseconds delay, std::stop_token stop, std::function<void()> elapsed) {
  impl_->queue.push_back({impl_->now + delay, impl_->next++, std::move(stop), std::move(elapsed)});
  std::push_heap(impl_->queue.begin(), impl_->queue.end(), Later);
}

void ManualClock::Advance(std::chrono::milliseconds by) {
  // Time jumps the whole step before anything fires: after Advance(250) from 0, a wait due at 100
  // runs with the clock at 250, and a 100 ms wait made inside it is due at 350, not 200.
  impl_->now += by;
  auto& q = impl_->queue;
  while (!q.empty() && q.front().at <= impl_->now) {
    std::pop_heap(q.begin(), q.end(), Later);
    Due due = std::move(q.back());
    q.pop_back();
    if (!due.stop.stop_requested()) due.elapsed();
  }
}

size_t ManualClock::Pending() const {
  return static_cast<size_t>(std::count_if(impl_->queue.begin(), impl_->queue.end(),
                                           [](const Due& d) { return !d.stop.stop_requested(); }));
}

// --- Repeating timers ---------------------------------------------------------------------------

namespace {

class RepeatLoop;

/// The application's clock and its running loops; going with the application cancels them.
class DelayService final : public Service {
 public:
  ~DelayService() override;
  DelayClock& Clock() {
    // Made on first use, so a clock given through UseClock beforehand is kept and no real one is
    // built.
    if (!clock) {
      if constexpr (platform::kThreads)
        clock = std::make_unique<SteadyClock>();
      else
        clock = std::make_unique<FrameClock>(Application::Current());
    }
    return *clock;
  }
  std::unique_ptr<DelayClock> clock;
  std::vector<std::weak_ptr<RepeatLoop>> loops;
  /// Requested on shutdown: no clock calls back after that.
  std::stop_source shutdown;
};

class RepeatLoop : public std::enable_shared_from_this<RepeatLoop> {
 public:
  RepeatLoop(std::stop_token stop, std::chrono::milliseconds ms, std::function<void()> callback)
      : stop_(std::move(stop)), ms_(ms), callback_(std::move(callback)), state_(std::make_shared<TaskState>()) {}

  std::shared_ptr<TaskState> State() const { return state_; }

  /// The top of the loop, on the main thread.
  void Next() {
    // A stop seen here came before the first wait or while the callback ran, so the loop ends as
    // Done; one during a wait ends as Cancelled.
    if (stop_.stop_requested()) {
      Finish(TaskStatus::Done);
      return;
    }
    Application& app = Application::Current();
    std::weak_ptr<RepeatLoop> self = weak_from_this();
    // A stop during the wait ends the task at the next frame's start, not when the wait is over.
    onStop_.emplace(stop_, [self, &app] {
      // A stop callback runs on whichever thread requests the stop, so it posts instead of
      // finishing the loop itself.
      app.Post([self] {
        if (auto loop = self.lock()) loop->Finish(TaskStatus::Cancelled);
      });
    });
    if (ms_.count() == 0) {
      app.Post([self] {
        if (auto loop = self.lock()) loop->Elapsed();
      });
      return;
    }
    DelayService& service = app.GetService<DelayService>();
    std::stop_token shutdown = service.shutdown.get_token();
    service.Clock().After(ms_, stop_, [self, &app, shutdown] {
      // The token shares ownership of the stop state, so it can be read without touching the
      // service, and app is left alone once shutdown has begun.
      if (shutdown.stop_requested()) return;
      app.Post([self] {
        if (auto loop = self.lock()) loop->Elapsed();
      });
    });
  }

  void Finish(TaskStatus status, std::exception_ptr error = nullptr) {
    state_->Finish(status, std::move(error));
    onStop_.reset();
    // May drop the last lasting reference; the loop survives this call because each caller holds a
    // shared_ptr of its own.
    self_.reset();
  }
  /// Kept alive by itself while it runs; finishing lets it go.
  void Hold() { self_ = shared_from_this(); }
  bool Running() const { return state_->status == TaskStatus::Running; }

 private:
  void Elapsed() {
    if (!Running()) return;
    // The wait's post can run ahead of the cancel's; this keeps the callback from running after a
    // stop.
    if (stop_.stop_requested()) {
      Finish(TaskStatus::Cancelled);
      return;
    }
    // Unregistered first, so a stop requested inside the callback posts no cancel and is met by
    // Next.
    onStop_.reset();
    try {
      callback_();
    } catch (...) {
      Finish(TaskStatus::Faulted, std::current_exception());
      return;
    }
    // The next wait starts after the callback returns, so its running time adds to the period: 100
    // ms with a 30 ms callback gives at least 130 ms between calls.
    if (Running()) Next();
  }

  std::stop_token stop_;
  std::chrono::milliseconds ms_;
  std::function<void()> callback_;
  std::shared_ptr<TaskState> state_;
  // A stop_callback can be neither moved nor assigned, so each round builds a new one in place.
  std::optional<std::stop_callback<std::function<void()>>> onStop_;
  std::shared_ptr<RepeatLoop> self_;
};

DelayService::~DelayService() {
  // Comes first, so a wait ending on the clock's thread from here on posts nothing.
  shutdown.request_stop();
  for (auto& weak : loops)
    if (auto loop = weak.lock()) loop->Finish(TaskStatus::Cancelled);
  clock.reset();  // joins the clock's thread
}

}  // namespace

void Delays::UseClock(std::unique_ptr<DelayClock> clock) {
  // The former clock is destroyed with its queued waits, so a loop waiting on it would not come
  // round again.
  Application::Current().GetService<DelayService>().clock = std::move(clock);
}

Task Delays::Repeat(std::stop_token stop, std::chrono::milliseconds ms, std::function<void()> callback) {
  auto loop = std::make_shared<RepeatLoop>(std::move(stop), ms, std::move(callback));
  auto& service = Application::Current().GetService<DelayService>();
  // Finished loops leave expired entries; clearing them here keeps the list from growing with
  // every timer ever made.
  std::erase_if(service.loops, [](const std::weak_ptr<RepeatLoop>& w) { return w.expired(); });
  service.loops.push_back(loop);
  // Must precede Next, which may finish at once: holding afterwards would keep a finished loop
  // alive for good.
  loop->Hold();
  loop->Next();
  // The handle shares only the state, so dropping it does not stop the timer.
  return Task(loop->State());
}

}  // namespace engine
