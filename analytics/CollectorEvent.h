#pragma once
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

/// What the collector accepts and how one event is written for it.
namespace CollectorEvent {

/// True when every ':'-separated part of `name` has 1 to 64 characters, each a letter, a digit,
/// a space or one of -_.()!? and there are at most `maxParts` parts.
bool ValidName(std::string_view name, int maxParts = 5);

/// A score as the collector takes it: nothing for NaN or an infinity, otherwise clamped to the
/// 32-bit range and truncated towards zero.
std::optional<int> Score(float score);

/// Fields every event of a session carries, written once per session.
struct Session {
  std::string userId;
  std::string sessionId;
  long long sessionNum = 1;
};

/// Device fields every event carries.
struct Device {
  std::string sdkVersion = "rest api v2";
  std::string osVersion;
  std::string manufacturer = "unknown";
  std::string device = "unknown";
  std::string platform = "linux";
  /// The device this program runs on.
  static Device Current();
};

/// The JSON object of one event without its "client_ts", which is added when it is sent (the
/// tracked time corrected by the collector's offset), written compactly: the fields every event
/// carries, then the members of `extra` (an object) in their order. Text that is not UTF-8 is
/// written with U+FFFD in its place.
std::string Body(const Device& device, const Session& session, std::string_view category,
                 const nlohmann::ordered_json& extra);
/// The same without further members.
std::string Body(const Device& device, const Session& session, std::string_view category);

/// `body` (an event's object as Body wrote it, stored or new) with "client_ts" set first and,
/// when given, the event's "event_uuid" (which lets the collector drop an event it already has).
/// The stored text is kept as it is: only the new members are written.
std::string WithTimestamp(std::string_view body, long long clientTs, std::string_view uuid = {});

/// `value` written compactly, as the collector reads it: for bodies that are not events ("/init").
std::string Compact(const nlohmann::ordered_json& value);

/// A random version 4 UUID in lower case, drawn from `next` (64 random bits per call).
template <class Next>
std::string Uuid(Next&& next);

}  // namespace CollectorEvent

template <class Next>
std::string CollectorEvent::Uuid(Next&& next) {
  unsigned long long hi = next(), lo = next();
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    const unsigned long long word = i < 16 ? hi : lo;
    out += kDigits[(word >> (60 - 4 * (i % 16))) & 15];
  }
  return out;
}
