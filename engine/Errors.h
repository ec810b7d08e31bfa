#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
/// A load that went on past its first problem carries every line it found (`Lines`); the
/// message is the first.
class ContentError : public std::runtime_error {
 public:
  explicit ContentError(const std::string& line) : std::runtime_error(line) {}
  explicit ContentError(const char* line) : std::runtime_error(line) {}
  explicit ContentError(std::vector<std::string> lines)
      : std::runtime_error(lines.empty() ? std::string() : lines.front()),
        lines_(std::make_shared<const std::vector<std::string>>(std::move(lines))) {}
  /// Every problem line, first to last; one line for an error thrown where it was found.
  std::vector<std::string> Lines() const { return lines_ ? *lines_ : std::vector<std::string>{what()}; }

 private:
  std::shared_ptr<const std::vector<std::string>> lines_;
};

}  // namespace engine
