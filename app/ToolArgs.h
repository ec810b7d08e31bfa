#pragma once
#include <optional>
#include <string>
#include <vector>

namespace herd {

/// The flags of one designer tool ("herd tilemap", "herd islands"): every flag takes one value
/// except the switches named when it is made. The first fault is kept as one line naming the
/// tool, the flag and what was expected.
class ToolArgs {
 public:
  ToolArgs(std::string tool, const std::vector<std::string>& args, const std::vector<std::string>& valueFlags,
           const std::vector<std::string>& switches);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  bool Has(const std::string& flag) const;

  std::optional<std::string> Text(const std::string& flag) const;
  std::optional<int> Int(const std::string& flag);
  std::optional<float> Float(const std::string& flag);
  std::optional<std::string> String(const std::string& flag) const;
  /// "WxH" with two whole numbers (either may be negative, for the caller to judge).
  std::optional<std::pair<int, int>> Size(const std::string& flag);
  /// Records an error of the caller's own, unless one is already kept.
  void Fail(const std::string& what);

 private:
  const std::string* Value(const std::string& flag) const;

  std::string tool_;
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<std::string> switches_;
  std::string error_;
};

}  // namespace herd
