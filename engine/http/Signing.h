#pragma once
#include <string>
#include <string_view>

namespace engine {

/// HMAC-SHA256 of `data` keyed with `key`: the 32 raw bytes.
std::string HmacSha256(std::string_view key, std::string_view data);
/// Standard base64 with padding.
std::string Base64Encode(std::string_view bytes);
/// Lower-case hexadecimal.
std::string HexEncode(std::string_view bytes);

}  // namespace engine
