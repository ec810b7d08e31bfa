#pragma once
#include <filesystem>
#include <vector>

namespace herd::test {

/// The samples SDL's disk audio driver wrote (the device's float mono format); empty if none.
std::vector<float> ReadDiskAudio(const std::filesystem::path& file);

}  // namespace herd::test
