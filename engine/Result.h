#pragma once
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/Assert.h"

namespace engine {

/// The error of a failed call: one line saying what failed and where, ready to show.
struct Failure {
  std::string Text;
};

/// What a call that can fail without throwing hands back: its value, or the Failure that says
/// why there is none. Tests true when it holds a value. Reading the value of a failed result,
/// or the error of a successful one, is a programmer mistake (asserted).
///
///     Result<Image> image = Image::Load(path);
///     if (!image) return Failure{"cannot show the picture: " + image.Error()};
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}
  /// Lets `return nullptr;`-free factories write `return std::make_unique<X>(...)` for a
  /// Result<std::unique_ptr<Base>>, or any other value that converts to T.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U&&, T> &&
                                              !std::is_same_v<std::decay_t<U>, T> &&
                                              !std::is_same_v<std::decay_t<U>, Failure>>>
  Result(U&& value) : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& Value() & {
    HERD_ASSERT(Ok());
    return std::get<0>(state_);
  }
  const T& Value() const& {
    HERD_ASSERT(Ok());
    return std::get<0>(state_);
  }
  T&& Value() && {
    HERD_ASSERT(Ok());
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T&& operator*() && { return std::move(*this).Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  /// Why the call failed.
  const std::string& Error() const {
    HERD_ASSERT(!Ok());
    return std::get<1>(state_).Text;
  }

 private:
  std::variant<T, Failure> state_;
};

/// The result of a call that hands back nothing but may fail: default-constructed, it succeeded.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : error_(std::move(failure.Text)), failed_(true) {}

  bool Ok() const { return !failed_; }
  explicit operator bool() const { return Ok(); }
  const std::string& Error() const {
    HERD_ASSERT(!Ok());
    return error_;
  }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace engine
