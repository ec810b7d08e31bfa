#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Options.h"

namespace herd {

/// The arguments of a designer tool (`herd <tool> ...`): flags, flags with a value and plain
/// words, in any order. Each lookup takes what it finds; `Finish` refuses what nobody took, so
/// a typo in a flag is one clear error line instead of being ignored.
class ToolArgs {
 public:
  /// `name` is the tool as the user typed it ("levels list"), for messages.
  ToolArgs(std::string name, std::vector<std::string> args);

  /// True (and taken) when `--flag` is present.
  bool Flag(std::string_view flag);
  /// The value after `--flag`; nullopt when absent. A flag without a value is an error.
  std::optional<std::string> Value(std::string_view flag);
  /// The next plain word (not a flag), taken; nullopt when none is left.
  std::optional<std::string> Word();
  /// The content and data folders: the tool's own `--content-dir` / `--data-dir`, else the
  /// ones given before the tool's name.
  std::string ContentDir(const Options& options);
  std::string DataDir(const Options& options);

  /// Records an error (the first one stays).
  void Error(const std::string& what);
  /// False with one line in `error` when a lookup failed or an argument was left over.
  bool Finish(std::string& error);
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::vector<std::string> args_;
  std::vector<bool> taken_;
  std::string error_;
};

}  // namespace herd
