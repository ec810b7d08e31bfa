#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Result.h"

namespace engine {

/// An 8-bit RGBA picture, rows from top to bottom. Needs no window, so headless tools and tests
/// can read and write pictures too.
struct Image {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgba;  ///< Width * Height * 4 bytes

  bool Empty() const { return Width <= 0 || Height <= 0; }
  /// The pixel at column x, row y counted from the top; {0,0,0,0} outside the picture.
  std::uint32_t Pixel(int x, int y) const;
  std::uint8_t Channel(int x, int y, int channel) const;

  /// Reads a PNG (or any format stb_image knows), converted to RGBA. Fails with one line naming
  /// the file and the reason.
  static Result<Image> Load(const std::string& path);
  /// Writes a PNG. Fails when the picture is empty or malformed, or the file cannot be written.
  static Result<void> SavePng(const Image& image, const std::string& path);
};

}  // namespace engine
