#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Compresses `data` into one gzip member (zlib level 6, no file name, time stamp 0), so the same
/// input always gives the same bytes.
std::string GzipCompress(std::string_view data);
/// Decompresses one or more gzip members; nothing when the input is not valid gzip or would grow
/// past `maxSize` bytes.
std::optional<std::string> GzipDecompress(std::string_view data, size_t maxSize = 64u << 20);

}  // namespace engine
