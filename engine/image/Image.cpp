#include "engine/image/Image.h"

// The implementations of stb_image and stb_image_write come compiled in Debian's libstb, which
// herd_deps links; defining STB_*_IMPLEMENTATION here would put a second copy in the program.
#include <stb_image.h>
#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace engine {

std::uint8_t Image::Channel(int x, int y, int channel) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height || channel < 0 || channel > 3) return 0;
  return Rgba[(static_cast<std::size_t>(y) * Width + x) * 4 + channel];
}

std::uint32_t Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  const std::uint8_t* p = &Rgba[(static_cast<std::size_t>(y) * Width + x) * 4];
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

Result<Image> Image::Load(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    return Failure{"cannot read image '" + path + "': " + stbi_failure_reason()};
  }
  Image image;
  image.Width = w;
  image.Height = h;
  image.Rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return image;
}

Result<void> Image::SavePng(const Image& image, const std::string& path) {
  if (image.Empty() || image.Rgba.size() != static_cast<std::size_t>(image.Width) * image.Height * 4) {
    return Failure{"cannot write image '" + path + "': the picture is empty or malformed"};
  }
  // Encoded in memory and written here: stb's own file writer does not check its writes, so a
  // full disk would leave a cut-off file reported as written.
  std::vector<unsigned char> png;
  const int encoded = stbi_write_png_to_func(
      [](void* out, void* data, int size) {
        auto* bytes = static_cast<unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(out)->insert(static_cast<std::vector<unsigned char>*>(out)->end(), bytes, bytes + size);
      },
      &png, image.Width, image.Height, 4, image.Rgba.data(), image.Width * 4);
  auto fail = [&](const char* why) { return Failure{"cannot write image '" + path + "': " + why}; };
  if (!encoded) return fail("the picture could not be encoded");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail(std::strerror(errno));
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size() && std::fflush(file) == 0;
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return {};
  // No cut-off picture is left behind; a device named as the file is left alone.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
  return fail(std::strerror(written ? errno : writeErrno));
}

}  // namespace engine
