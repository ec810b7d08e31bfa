#pragma once
#include <stdexcept>
#include <string>

namespace engine {

/// Dereferencing an empty or destroyed reference, or a missing argument the contract requires.
class NullReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  NullReferenceError() : std::runtime_error("null reference") {}
};

/// A value of the wrong type (a stored variable read as another type, a failed cast).
class InvalidCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Bad content: the message is one line naming the file, the place in it and what was expected.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace engine
