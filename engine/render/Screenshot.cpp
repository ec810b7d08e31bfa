/*
 * Copies the bound framebuffer into an upright, opaque RGBA picture, and on request writes that
 * picture as a PNG.
 */
#include "engine/render/Screenshot.h"

#include "engine/render/Gl.h"

#include <algorithm>
#include <cstring>

namespace engine {

Image Screenshot::ReadFramebuffer(int width, int height) {
  Image image;
  if (width <= 0 || height <= 0) return image;
  image.Width = width;
  image.Height = height;
  image.Rgba.resize(static_cast<std::size_t>(width) * height * 4);
  // Rows must arrive without padding: at an alignment of 8, a row of 3 pixels (12 bytes) would
  // take 16 and run past the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.Rgba.data());
  // GL counts rows from the bottom; pictures from the top.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> swap(row);
  // Rows swap in pairs from the outside in; with 5 rows, 0 and 4 then 1 and 3 swap, and row 2
  // stays.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* top = image.Rgba.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* bottom = image.Rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
    std::memcpy(swap.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, swap.data(), row);
  }
  for (std::size_t i = 3; i < image.Rgba.size(); i += 4) image.Rgba[i] = 255;
  return image;
}

Result<void> Screenshot::Save(const std::string& path, int width, int height) {
  return Image::SavePng(ReadFramebuffer(width, height), path);
}

}  // namespace engine
