#include "analytics/CollectorEvent.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace CollectorEvent {

bool ValidName(std::string_view name, int maxParts) {
  int parts = 1;
  size_t length = 0;
  for (char c : name) {
    if (c == ':') {
      if (length == 0 || ++parts > maxParts) return false;
      length = 0;
      continue;
    }
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         std::strchr(" -_.()!?", c) != nullptr;
    if (!allowed || c == '\0' || ++length > 64) return false;
  }
  return length > 0;
}

std::optional<int> Score(float score) {
  if (!std::isfinite(score)) return std::nullopt;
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
    const int n = std::sscanf(names.release, "%d.%d.%d", &major, &minor, &patch);
    d.osVersion = "linux " + std::to_string(major);
    if (n >= 2) d.osVersion += "." + std::to_string(minor);
    if (n >= 3) d.osVersion += "." + std::to_string(patch);
  } else {
    d.osVersion = "linux 0";
  }
  return d;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string Body(const Device& device, const Session& session, std::string_view category, std::string_view extra) {
  std::string out;
  out.reserve(320 + extra.size());
  out += "{\"category\":";
  out += Quote(category);
  out += ",\"v\":2,\"user_id\":";
  out += Quote(session.userId);
  out += ",\"session_id\":";
  out += Quote(session.sessionId);
  out += ",\"session_num\":";
  out += std::to_string(session.sessionNum);
  out += ",\"sdk_version\":";
  out += Quote(device.sdkVersion);
  out += ",\"os_version\":";
  out += Quote(device.osVersion);
  out += ",\"manufacturer\":";
  out += Quote(device.manufacturer);
  out += ",\"device\":";
  out += Quote(device.device);
  out += ",\"platform\":";
  out += Quote(device.platform);
  if (!extra.empty()) {
    out += ',';
    out += extra;
  }
  out += '}';
  return out;
}

std::string WithTimestamp(std::string_view body, long long clientTs, std::string_view uuid) {
  std::string out;
  out.reserve(body.size() + 72);
  out += "{\"client_ts\":";
  out += std::to_string(clientTs);
  if (!uuid.empty()) {
    out += ",\"event_uuid\":";
    out += Quote(uuid);
  }
  if (body.size() > 2) out += ',';
  out.append(body.substr(1));
  return out;
}

}  // namespace CollectorEvent
