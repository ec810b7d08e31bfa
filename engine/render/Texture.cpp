#include "engine/render/Texture.h"

#include "engine/render/Gl.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

/// Fully transparent pixels take the color of their visible neighbours. Filtering mixes their
/// color in at the edges of a sprite; left black (as most painting programs save them) they
/// would draw a dark fringe around every icon.
Image BleedEdges(const Image& source) {
  Image image = source;
  const int w = image.Width, h = image.Height;
  auto index = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
  std::vector<bool> colored(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < colored.size(); ++i) colored[i] = image.Rgba[i * 4 + 3] != 0;
  // Each pass grows the color by one pixel, so it reaches two pixels out from the visible ones.
  // Alpha is left alone.
  for (int pass = 0; pass < 2; ++pass) {
    // Pixels filled in this pass are marked only in the copy; otherwise they would feed their
    // right and lower neighbours at once and smear the color along the scan.
    std::vector<bool> next = colored;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (colored[index(x, y)]) continue;
        int sum[3] = {0, 0, 0}, count = 0;
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
          for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
            if (!colored[index(nx, ny)]) continue;
            for (int c = 0; c < 3; ++c) sum[c] += image.Rgba[index(nx, ny) * 4 + c];
            ++count;
          }
        // Otherwise the pixel gets the average: two colored neighbours with red 200 and 100 give
        // 150.
        if (!count) continue;
        for (int c = 0; c < 3; ++c)
          image.Rgba[index(x, y) * 4 + c] = static_cast<std::uint8_t>(sum[c] / count);
        next[index(x, y)] = true;
      }
    colored = std::move(next);
  }
  return image;
}

/// The next smaller mipmap level: each texel the mean of the (up to) 2x2 it covers.
Image HalfSize(const Image& source) {
  Image half;
  half.Width = std::max(source.Width / 2, 1);
  half.Height = std::max(source.Height / 2, 1);
  half.Rgba.resize(static_cast<std::size_t>(half.Width) * half.Height * 4);
  for (int y = 0; y < half.Height; ++y) {
    const int y0 = std::min(2 * y, source.Height - 1), y1 = std::min(2 * y + 1, source.Height - 1);
    for (int x = 0; x < half.Width; ++x) {
      const int x0 = std::min(2 * x, source.Width - 1), x1 = std::min(2 * x + 1, source.Width - 1);
      auto at = [&](int sx, int sy, int c) {
        return static_cast<int>(source.Rgba[(static_cast<std::size_t>(sy) * source.Width + sx) * 4 + c]);
      };
      for (int c = 0; c < 4; ++c)
        half.Rgba[(static_cast<std::size_t>(y) * half.Width + x) * 4 + c] =
            static_cast<std::uint8_t>((at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c) + 2) / 4);
    }
  }
  return half;
}

}  // namespace

std::unique_ptr<Texture> Texture::FromImage(const Image& source) {
  if (source.Empty()) return nullptr;
  const Image image = BleedEdges(source);
  std::unique_ptr<Texture> self(new Texture());
  self->width_ = image.Width;
  self->height_ = image.Height;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &self->id_);
  glBindTexture(GL_TEXTURE_2D, self->id_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // The levels are made here rather than by glGenerateMipmap: on software GL that draws each
  // level with a shader compiled for it, about 90 ms of the first frame for the game's icons.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.Width, image.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.Rgba.data());
  Image level = image;
  for (GLint index = 1; level.Width > 1 || level.Height > 1; ++index) {
    level = HalfSize(level);
    glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, level.Width, level.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 level.Rgba.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return self;
}

Result<std::unique_ptr<Texture>> Texture::Load(const std::string& path) {
  Result<Image> image = Image::Load(path);
  if (!image) return Failure{image.Error()};
  std::unique_ptr<Texture> texture = FromImage(*image);
  if (!texture) return Failure{"cannot upload image '" + path + "': the picture is empty"};
  return texture;
}

Texture::~Texture() {
  if (id_) glDeleteTextures(1, &id_);
}

}  // namespace engine
