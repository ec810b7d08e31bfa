#pragma once
#include <coroutine>
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/BlockPool.h"

namespace engine {

class Component;
class RoutineRunner;

namespace detail {
struct RoutineState;
}

/// Suspends a routine for a number of seconds of scaled game time (`Time::Now`). It holds only
/// its duration, so one object may be yielded by any number of routines, at once or one after
/// another; each routine keeps its own deadline. A duration of 0 or less (or NaN) waits one frame.
class WaitForSeconds {
 public:
  /// [Units: s]
  constexpr explicit WaitForSeconds(float seconds) : seconds_(seconds) {}
  constexpr float Seconds() const { return seconds_; }

 private:
  const float seconds_;
};

/// As WaitForSeconds, on unscaled time (`Time::UnscaledNow`): it ignores the time scale.
class WaitForSecondsRealtime {
 public:
  /// [Units: s]
  constexpr explicit WaitForSecondsRealtime(float seconds) : seconds_(seconds) {}
  constexpr float Seconds() const { return seconds_; }

 private:
  const float seconds_;
};

/// Names one started routine. Tests true while the routine runs, false once it has ended, was
/// stopped, or its host went away; an empty handle (a routine that could not start) tests false.
class RoutineHandle {
 public:
  RoutineHandle() = default;

  bool Running() const;
  explicit operator bool() const { return Running(); }
  /// Two handles are equal when they name the same start (or are both empty).
  bool operator==(const RoutineHandle& other) const { return state_ == other.state_; }

 private:
  friend class RoutineRunner;
  friend class Routine;
  explicit RoutineHandle(std::shared_ptr<detail::RoutineState> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::RoutineState> state_;
};

/// A timed routine: a C++20 coroutine that a component runs over several frames.
///
/// A routine is a function returning `engine::Routine` whose body suspends with `co_yield` (it
/// never uses `co_await`, which does not compile inside a routine):
/// - `co_yield wait;` with a WaitForSeconds or WaitForSecondsRealtime: resumes in the first
///   frame whose time is at least the time of the yield plus the duration, and never in the
///   frame of the yield;
/// - `co_yield nullptr;` resumes in the next frame;
/// - `co_yield handle;` with another routine's RoutineHandle: resumes in the first routine step
///   after that routine ended (at once if it is not running);
/// - `co_yield Other();` with a Routine: runs it inside this one, from its first line to its end
///   (over as many frames as it waits), then this routine goes on at once.
///
/// Nothing runs until `Component::StartRoutine` takes it; it then runs at once up to its first
/// yield, and is resumed in the routine step of the frame (after every OnFrame, before the
/// tweens). A routine belongs to its host component: it ends when the host is destroyed or the
/// host's object leaves the active hierarchy, not when only the component is disabled. A routine
/// stopped while it runs (it stops itself, or a state change it makes stops it) goes on to its
/// next yield and is then never resumed. An exception escaping it is logged with the host's names
/// and ends it (an enclosing routine with it).
///
/// Parameters are copied into the routine; references and lambda captures must outlive it, so
/// prefer member functions of the host (or of an object the host owns) and value parameters.
/// Creating a routine takes its frame from the block pool; resuming allocates nothing.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  /// Resumes the enclosing routine when a nested one ends, unless the routine was stopped.
  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle finished) noexcept;
    void await_resume() const noexcept {}
  };
  struct HandleAwaiter {
    bool ready;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
  };
  struct NestedAwaiter {
    Handle nested;  // owned: destroyed with the awaiter, after the nested routine ended
    explicit NestedAwaiter(Handle h) : nested(h) {}
    NestedAwaiter(NestedAwaiter&& other) noexcept : nested(other.nested) { other.nested = nullptr; }
    NestedAwaiter(const NestedAwaiter&) = delete;
    ~NestedAwaiter();
    bool await_ready() const noexcept { return !nested; }
    std::coroutine_handle<> await_suspend(Handle outer) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept;

    std::suspend_always yield_value(std::nullptr_t) noexcept;
    std::suspend_always yield_value(const WaitForSeconds& wait) noexcept;
    std::suspend_always yield_value(const WaitForSecondsRealtime& wait) noexcept;
    HandleAwaiter yield_value(const RoutineHandle& other) noexcept;
    NestedAwaiter yield_value(Routine&& nested) noexcept;

    /// Frames come from the engine's block pool: starting routines frame after frame takes
    /// nothing from the heap once the pool is warm.
    static void* operator new(std::size_t size) { return BlockPool::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { BlockPool::Free(frame, size); }

    /// Routines suspend only through co_yield.
    template <class T>
    void await_transform(T&&) = delete;

    detail::RoutineState* state = nullptr;  // shared by a routine and the ones nested in it
    Handle parent;                          // the routine this one is nested in
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  /// A routine never started is dropped without running any of its body.
  ~Routine();

  /// Whether it holds a body that has not been handed to a host yet.
  explicit operator bool() const { return static_cast<bool>(handle_); }

 private:
  friend class RoutineRunner;
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

  Handle handle_;
};

}  // namespace engine
