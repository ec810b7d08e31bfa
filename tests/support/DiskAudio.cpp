/*
 * Reads a whole file as raw floats in the machine's byte order; a missing file gives no samples,
 * and leftover bytes are dropped.
 */
#include "support/DiskAudio.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace herd::test {

std::vector<float> ReadDiskAudio(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

}  // namespace herd::test
