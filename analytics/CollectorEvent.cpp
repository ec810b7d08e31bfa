/*
 * Checks names and scores against what the collector accepts and writes events as compact JSON
 * text. An event is built in two steps: Body joins the session and device fields with the event's
 * own members, and WithTimestamp later puts the time and uuid in front by editing the text, so a
 * stored body is never parsed again. The functions keep no state between calls.
 */
#include "analytics/CollectorEvent.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace CollectorEvent {

bool ValidName(std::string_view name, int maxParts) {
  int parts = 1;
  size_t length = 0;
  for (char c : name) {
    if (c == ':') {
      // With maxParts 2, "a:b" passes and the second colon of "a:b:c" raises parts to 3 and fails.
      if (length == 0 || ++parts > maxParts) return false;
      length = 0;
      continue;
    }
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         std::strchr(" -_.()!?", c) != nullptr;
    // strchr also finds the terminating zero of its list, so a zero byte inside the name needs its
    // own test.
    if (!allowed || c == '\0' || ++length > 64) return false;
  }
  // Catches an empty name and one ending in a colon, whose last part the loop never checked.
  return length > 0;
}

std::optional<int> Score(float score) {
  if (!std::isfinite(score)) return std::nullopt;
  // Clamping happens in double, which holds both int limits exactly; converting an out-of-range
  // value to int would be undefined. 3e9 becomes 2147483647.
  const double clamped = std::fmax(std::fmin(static_cast<double>(score), std::numeric_limits<int>::max()),
                                   std::numeric_limits<int>::min());
  return static_cast<int>(clamped);
}

Device Device::Current() {
  Device d;
  utsname names{};
  if (uname(&names) == 0) {
    // The collector wants "<platform> <digits>[.<digits>[.<digits>]]".
    int major = 0, minor = 0, patch = 0;
    // Parsing stops at the first mismatch: "6.8.0-45-generic" gives "linux 6.8.0", and "6.8-rc1"
    // gives "linux 6.8".
    const int n = std::sscanf(names.release, "%d.%d.%d", &major, &minor, &patch);
    d.osVersion = "linux " + std::to_string(major);
    if (n >= 2) d.osVersion += "." + std::to_string(minor);
    if (n >= 3) d.osVersion += "." + std::to_string(patch);
  } else {
    d.osVersion = "linux 0";
  }
  return d;
}

std::string Compact(const nlohmann::ordered_json& value) {
  // The default error handler would throw on text that is not UTF-8.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Body(const Device& device, const Session& session, std::string_view category,
                 const nlohmann::ordered_json& extra) {
  nlohmann::ordered_json body = {{"category", category},
                                 {"v", 2},
                                 {"user_id", session.userId},
                                 {"session_id", session.sessionId},
                                 {"session_num", session.sessionNum},
                                 {"sdk_version", device.sdkVersion},
                                 {"os_version", device.osVersion},
                                 {"manufacturer", device.manufacturer},
                                 {"device", device.device},
                                 {"platform", device.platform}};
  // A member of extra with the name of a common field replaces its value in place; others are
  // appended.
  for (const auto& [key, value] : extra.items()) body[key] = value;
  return Compact(body);
}

std::string Body(const Device& device, const Session& session, std::string_view category) {
  return Body(device, session, category, nlohmann::ordered_json::object());
}

std::string WithTimestamp(std::string_view body, long long clientTs, std::string_view uuid) {
  nlohmann::ordered_json head = {{"client_ts", clientTs}};
  if (!uuid.empty()) head["event_uuid"] = uuid;
  // The new members' object without its closing brace, then the body's members after its own
  // opening one.
  std::string out = Compact(head);
  out.pop_back();
  // A body of two characters is "{}" and takes no comma. {"client_ts":5} and {"v":2} join as
  // {"client_ts":5,"v":2}. The body must begin with its brace, and an empty one makes substr
  // throw.
  if (body.size() > 2) out += ',';
  out.append(body.substr(1));
  return out;
}

}  // namespace CollectorEvent
