/*
 * Converts whole buffers to and from gzip using zlib. Compression makes a single pass into a
 * buffer sized in advance, while decompression loops over a fixed chunk because the final size is
 * unknown.
 */
#include "engine/http/Gzip.h"

#include <zlib.h>

namespace engine {

std::string GzipCompress(std::string_view data) {
  z_stream z{};
  // 15 window bits + 16: a gzip wrapper; zlib writes a zero time stamp and no name.
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out;
  // deflate is called just once, so the buffer must hold the worst case; the result is then cut to
  // total_out.
  out.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

std::optional<std::string> GzipDecompress(std::string_view data, size_t maxSize) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
  std::string out;
  char buffer[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  while (true) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    // Truncated input also ends here: once no progress is possible, inflate returns Z_BUF_ERROR.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buffer, sizeof buffer - z.avail_out);
    // Checked after each chunk, so out exceeds maxSize by at most 16384 bytes before giving up.
    if (out.size() > maxSize) {
      rc = Z_BUF_ERROR;
      break;
    }
    if (rc == Z_STREAM_END) {
      if (z.avail_in == 0) break;
      inflateReset(&z);  // a further member follows
    }
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace engine
