#include "engine/Routine.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "engine/Application.h"
#include "engine/Assert.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Lifecycle.h"
#include "engine/Log.h"
#include "engine/RoutineRunner.h"
#include "engine/Time.h"

namespace engine {
namespace detail {

/// One started routine and the routines nested in it. The runner owns it while it runs; handles
/// keep it readable afterwards.
struct RoutineState {
  enum class Wait : uint8_t { None, Frame, Scaled, Unscaled, Other };

  // What the frame's walk reads of every routine comes first, on one cache line.
  Wait wait = Wait::None;
  bool running = true;
  bool stopRequested = false;
  int executing = 0;       // > 0 while its body is on the call stack
  int64_t readyFrame = 0;  // never resumed before this frame
  double deadline = 0;     // [Units: s] on the clock of `wait`
  Component* host = nullptr;
  std::shared_ptr<const LifeToken> hostToken;
  std::string name;
  Routine::Handle root;     // owns every frame of the chain
  Routine::Handle current;  // the innermost routine: the one to resume
  std::shared_ptr<RoutineState> other;
  std::exception_ptr error;
};

}  // namespace detail

using detail::RoutineState;

namespace {

double Deadline(double now, float seconds) {
  // NaN and non-positive durations fail the test, so they wait just the one frame.
  return seconds > 0 ? now + seconds : -std::numeric_limits<double>::infinity();
}

}  // namespace

// --- waits and handles -------------------------------------------------------------------------

bool RoutineHandle::Running() const { return state_ && state_->running; }

std::suspend_always Routine::promise_type::yield_value(std::nullptr_t) noexcept {
  state->wait = RoutineState::Wait::Frame;
  state->readyFrame = Time::FrameCount() + 1;
  return {};
}

std::suspend_always Routine::promise_type::yield_value(const WaitForSeconds& wait) noexcept {
  state->wait = RoutineState::Wait::Scaled;
  state->readyFrame = Time::FrameCount() + 1;
  state->deadline = Deadline(Time::Now(), wait.Seconds());
  return {};
}

std::suspend_always Routine::promise_type::yield_value(const WaitForSecondsRealtime& wait) noexcept {
  state->wait = RoutineState::Wait::Unscaled;
  state->readyFrame = Time::FrameCount() + 1;
  state->deadline = Deadline(Time::UnscaledNow(), wait.Seconds());
  return {};
}

Routine::HandleAwaiter Routine::promise_type::yield_value(const RoutineHandle& other) noexcept {
  // Waiting for itself could never end; go on instead.
  HERD_ASSERT(other.state_.get() != state);
  if (!other.Running() || other.state_.get() == state) return {true};
  state->wait = RoutineState::Wait::Other;
  state->other = other.state_;
  return {false};
}

Routine::NestedAwaiter Routine::promise_type::yield_value(Routine&& nested) noexcept {
  return NestedAwaiter(nested.Release());
}

void Routine::promise_type::unhandled_exception() noexcept {
  if (state && !state->error) state->error = std::current_exception();
}

Routine::NestedAwaiter::~NestedAwaiter() {
  if (nested) nested.destroy();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle outer) noexcept {
  RoutineState* state = outer.promise().state;
  if (state->stopRequested) return std::noop_coroutine();
  nested.promise().state = state;
  nested.promise().parent = outer;
  state->current = nested;
  state->wait = RoutineState::Wait::None;
  return nested;
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
  promise_type& promise = finished.promise();
  RoutineState* state = promise.state;
  if (promise.parent && state && !state->stopRequested && !state->error) {
    state->current = promise.parent;
    return promise.parent;
  }
  return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// --- runner ------------------------------------------------------------------------------------

RoutineRunner::RoutineRunner() {
  Application& app = Application::Current();
  hookId_ = app.AddStageHook(FrameStage::Routines, [this] { ResumeReady(); });
  deactivatedListener_ = app.ComponentDeactivated.AddListener([this](Component& c) { StopAll(c); });
  destroyedListener_ = app.ComponentDestroyed.AddListener([this](Component& c) {
    StopAll(c);
    // A routine whose body is on the stack still counts until it reaches its yield.
    if (auto it = perHost_.find(&c); it != perHost_.end() && it->second == 0) perHost_.erase(it);
  });
}

RoutineRunner::~RoutineRunner() {
  if (Application::Exists()) {
    Application& app = Application::Current();
    app.RemoveStageHook(hookId_);
    app.ComponentDeactivated.RemoveListener(deactivatedListener_);
    app.ComponentDestroyed.RemoveListener(destroyedListener_);
  }
  // Frames go without running any more of their bodies.
  auto routines = std::move(routines_);
  for (auto& state : routines) {
    if (!state->running) continue;
    state->running = false;
    state->other.reset();
    Routine::Handle root = state->root;
    state->root = state->current = nullptr;
    if (root) root.destroy();
  }
  perHost_.clear();
  running_ = 0;
}

RoutineHandle RoutineRunner::Start(Component& host, std::string name, Routine routine) {
  if (!routine) return {};
  if (!host.Alive() || !host.gameObject().ActiveInHierarchy()) {
    Log::Warning("Cannot start a routine on '" + host.Name() + "' (" + host.TypeName() +
                 "): its object is inactive");
    return {};
  }
  auto state = std::allocate_shared<RoutineState>(PoolAllocator<RoutineState>());
  state->host = &host;
  state->hostToken = host.Token();
  state->name = std::move(name);
  Routine::Handle handle = routine.Release();
  handle.promise().state = state.get();
  state->root = state->current = handle;
  routines_.push_back(state);
  ++running_;
  ++perHost_[&host];
  Run(*state);
  return RoutineHandle(std::move(state));
}

void RoutineRunner::Run(RoutineState& state) {
  ++state.executing;
  state.wait = RoutineState::Wait::None;
  state.current.resume();
  --state.executing;
  if (state.error) {
    std::exception_ptr error = state.error;
    if (state.hostToken->alive) {
      const std::string hook = state.name.empty() ? std::string("routine") : state.name;
      Lifecycle::Guard(*state.host, hook.c_str(), [&] { std::rethrow_exception(error); });
    } else {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Log::Error(std::string("Exception in a routine of a destroyed component: ") + e.what());
      } catch (...) {
        Log::Error("Exception in a routine of a destroyed component: unknown exception");
      }
    }
    Finish(state);
  } else if (state.stopRequested || state.root.done()) {
    Finish(state);
  }
}

void RoutineRunner::Finish(RoutineState& state) {
  if (!state.running) return;
  state.running = false;
  --running_;
  // A host's entry stays at zero until the host is destroyed, so that a host starting routine
  // after routine does not make and drop a map node each time.
  if (auto it = perHost_.find(state.host); it != perHost_.end() && --it->second == 0 && !state.hostToken->alive)
    perHost_.erase(it);
  ++finishedSinceCompact_;
  state.other.reset();
  state.error = nullptr;
  Routine::Handle root = state.root;
  state.root = state.current = nullptr;
  // Destroying the frame runs the destructors of its locals, which may start or stop routines.
  if (root) root.destroy();
}

void RoutineRunner::Stop(RoutineState& state) {
  if (!state.running) return;
  if (state.executing > 0) state.stopRequested = true;
  else Finish(state);
}

void RoutineRunner::Stop(const Component& host, const RoutineHandle& handle) {
  RoutineState* state = handle.state_.get();
  if (state && state->host == &host) Stop(*state);
}

void RoutineRunner::Stop(const Component& host, std::string_view name) {
  if (RunningCount(host) == 0) return;
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineState& state = *routines_[i];
    if (state.running && state.host == &host && state.name == name) Stop(state);
  }
  if (!resuming_) Compact();
}

void RoutineRunner::StopAll(const Component& host) {
  if (RunningCount(host) == 0) return;
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineState& state = *routines_[i];
    if (state.running && state.host == &host) Stop(state);
  }
  if (!resuming_) Compact();
}

size_t RoutineRunner::RunningCount(const Component& host) const {
  auto it = perHost_.find(&host);
  return it == perHost_.end() ? 0 : it->second;
}

void RoutineRunner::ResumeReady() {
  resuming_ = true;
  const int64_t frame = Time::FrameCount();
  const double now = Time::Now();
  const double unscaledNow = Time::UnscaledNow();
  const size_t count = routines_.size();  // routines started by this step wait for the next frame
  // The records lie apart in the pool: ask for them a few places ahead.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(routines_[i + kAhead].get());
    RoutineState& state = *routines_[i];
    if (!state.running || state.executing > 0) continue;
    bool ready = false;
    switch (state.wait) {
      case RoutineState::Wait::Frame: ready = frame >= state.readyFrame; break;
      case RoutineState::Wait::Scaled: ready = frame >= state.readyFrame && now >= state.deadline; break;
      case RoutineState::Wait::Unscaled:
        ready = frame >= state.readyFrame && unscaledNow >= state.deadline;
        break;
      case RoutineState::Wait::Other: ready = !state.other->running; break;
      case RoutineState::Wait::None: ready = false; break;
    }
    if (!ready) continue;
    // The events stop routines of hosts that die or leave the hierarchy; this only guards a
    // host that went without them.
    if (!state.hostToken->alive || !state.host->gameObject().ActiveInHierarchy()) {
      Finish(state);
      continue;
    }
    Run(state);
  }
  resuming_ = false;
  Compact();
}

void RoutineRunner::Compact() {
  if (finishedSinceCompact_ == 0) return;
  std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return !s->running; });
  finishedSinceCompact_ = 0;
}

// --- the host's side ---------------------------------------------------------------------------

namespace {
RoutineRunner* FindRunner() {
  return Application::Exists() ? Application::Current().FindService<RoutineRunner>() : nullptr;
}
}  // namespace

RoutineHandle Component::StartRoutine(Routine routine) { return StartRoutine(std::string(), std::move(routine)); }

RoutineHandle Component::StartRoutine(std::string name, Routine routine) {
  return Application::Current().GetService<RoutineRunner>().Start(*this, std::move(name), std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
  if (RoutineRunner* runner = FindRunner()) runner->Stop(*this, handle);
}

void Component::StopRoutine(std::string_view name) {
  if (RoutineRunner* runner = FindRunner()) runner->Stop(*this, name);
}

void Component::StopAllRoutines() {
  if (RoutineRunner* runner = FindRunner()) runner->StopAll(*this);
}

}  // namespace engine
