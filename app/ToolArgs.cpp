/*
 * Sorts a tool's arguments into switches and flag-value pairs, then converts values to types when
 * they are asked for. The constructor stops at the first bad argument, and later conversion faults
 * go through the same Fail, so one error line covers both stages. Callers therefore check Ok()
 * again after reading the typed values.
 */
#include "app/ToolArgs.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/NumberText.h"

namespace herd {
namespace {

// Succeeds only if the number takes up the whole text: "12a", an empty text, a leading space or
// '+', and a value too large for T all fail.
template <class T>
bool ParseWhole(const std::string& text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

ToolArgs::ToolArgs(std::string tool, const std::vector<std::string>& args, const std::vector<std::string>& valueFlags,
                   const std::vector<std::string>& switches)
    : tool_(std::move(tool)) {
  auto known = [](const std::vector<std::string>& list, const std::string& a) {
    return std::find(list.begin(), list.end(), a) != list.end();
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (known(switches, a)) {
      switches_.push_back(a);
    } else if (known(valueFlags, a)) {
      if (i + 1 >= args.size()) {
        Fail("option '" + a + "' needs a value");
        return;
      }
      // The next argument is taken as it stands, even if it starts with a dash, so "--seed -5"
      // works and "--seed --json" makes "--json" the value.
      values_.emplace_back(a, args[++i]);
    } else {
      Fail("unknown argument '" + a + "'");
      return;
    }
  }
}

bool ToolArgs::Has(const std::string& flag) const {
  return std::find(switches_.begin(), switches_.end(), flag) != switches_.end() || Value(flag) != nullptr;
}

// The pointer leads into values_, so it lasts no longer than this object; null means the flag was
// not given.
const std::string* ToolArgs::Value(const std::string& flag) const {
  // The last of a repeated flag wins, as with the game's own options.
  for (auto it = values_.rbegin(); it != values_.rend(); ++it)
    if (it->first == flag) return &it->second;
  return nullptr;
}

void ToolArgs::Fail(const std::string& what) {
  if (error_.empty()) error_ = "herd " + tool_ + ": " + what + " (see herd " + tool_ + " --help)";
}

std::optional<std::string> ToolArgs::Text(const std::string& flag) const {
  const std::string* v = Value(flag);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<int> ToolArgs::Int(const std::string& flag) {
  const std::string* v = Value(flag);
  if (!v) return std::nullopt;
  // An absent flag and a bad value both come back empty; only the bad one records an error.
  int out = 0;
  if (!ParseWhole(*v, out)) {
    Fail("option '" + flag + "' expects a whole number, got '" + *v + "'");
    return std::nullopt;
  }
  return out;
}

std::optional<float> ToolArgs::Float(const std::string& flag) {
  const std::string* v = Value(flag);
  if (!v) return std::nullopt;
  float out = 0;
  // Infinities and NaN are refused even if they parse.
  if (!engine::ParseFloatText(*v, out) || !std::isfinite(out)) {
    Fail("option '" + flag + "' expects a number, got '" + *v + "'");
    return std::nullopt;
  }
  return out;
}

std::optional<std::pair<int, int>> ToolArgs::Size(const std::string& flag) {
  const std::string* v = Value(flag);
  if (!v) return std::nullopt;
  const size_t x = v->find('x');
  std::pair<int, int> size;
  // The npos test must come first: without it "12" would be read as 12 on both sides, because npos
  // + 1 wraps to 0. The split is at the first 'x', so "4x5x6" fails on "5x6".
  if (x == std::string::npos || !ParseWhole(v->substr(0, x), size.first) || !ParseWhole(v->substr(x + 1), size.second)) {
    Fail("option '" + flag + "' expects WIDTHxHEIGHT, got '" + *v + "'");
    return std::nullopt;
  }
  return size;
}

std::optional<std::string> ToolArgs::String(const std::string& flag) const {
  const std::string* v = Value(flag);
  return v ? std::optional<std::string>(*v) : std::nullopt;
}

}  // namespace herd
