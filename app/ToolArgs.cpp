#include "app/ToolArgs.h"

namespace herd {

ToolArgs::ToolArgs(std::string name, std::vector<std::string> args)
    : name_(std::move(name)), args_(std::move(args)), taken_(args_.size(), false) {}

bool ToolArgs::Flag(std::string_view flag) {
  bool found = false;
  for (size_t i = 0; i < args_.size(); ++i)
    if (!taken_[i] && args_[i] == flag) taken_[i] = found = true;
  return found;
}

std::optional<std::string> ToolArgs::Value(std::string_view flag) {
  std::optional<std::string> value;
  for (size_t i = 0; i < args_.size(); ++i) {
    if (taken_[i] || args_[i] != flag) continue;
    taken_[i] = true;
    if (i + 1 >= args_.size() || taken_[i + 1]) {
      Error("option '" + std::string(flag) + "' needs a value");
      return std::nullopt;
    }
    taken_[i + 1] = true;
    value = args_[i + 1];
  }
  return value;
}

std::optional<std::string> ToolArgs::Word() {
  for (size_t i = 0; i < args_.size(); ++i)
    if (!taken_[i] && !(args_[i].size() > 1 && args_[i][0] == '-')) {
      taken_[i] = true;
      return args_[i];
    }
  return std::nullopt;
}

std::string ToolArgs::ContentDir(const Options& options) {
  auto own = Value("--content-dir");
  return own ? *own : options.contentDir;
}

std::string ToolArgs::DataDir(const Options& options) {
  auto own = Value("--data-dir");
  return own ? *own : options.dataDir;
}

void ToolArgs::Error(const std::string& what) {
  if (error_.empty()) error_ = what;
}

bool ToolArgs::Finish(std::string& error) {
  for (size_t i = 0; i < args_.size() && error_.empty(); ++i)
    if (!taken_[i])
      Error(args_[i].size() > 1 && args_[i][0] == '-' ? "unknown option '" + args_[i] + "'" : "unexpected argument '" + args_[i] + "'");
  if (error_.empty()) return true;
  error = "herd " + name_ + ": " + error_ + " (see herd " + name_ + " --help)";
  return false;
}

}  // namespace herd
