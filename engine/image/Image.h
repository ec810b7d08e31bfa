#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

  /// Reads a PNG (or any format stb_image knows), converted to RGBA. On failure returns nothing
  /// and, when `error` is given, sets one line naming the file and the reason.
  static std::optional<Image> Load(const std::string& path, std::string* error = nullptr);
  /// Writes a PNG. False (and `error` set) when the picture is empty or the file cannot be written.
  static bool SavePng(const Image& image, const std::string& path, std::string* error = nullptr);
};

}  // namespace engine
