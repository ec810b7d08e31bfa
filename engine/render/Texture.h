#pragma once
#include <memory>
#include <string>

#include "engine/Result.h"
#include "engine/image/Image.h"

namespace engine {

/// A GL texture holding a picture, mipmapped and smoothly filtered (sprites are drawn at many
/// sizes). Needs the GL context for its whole life.
class Texture {
 public:
  /// Nothing for an empty picture.
  static std::unique_ptr<Texture> FromImage(const Image& image);
  /// Reads a PNG and uploads it; fails with one line when it cannot be read.
  static Result<std::unique_ptr<Texture>> Load(const std::string& path);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  unsigned Id() const { return id_; }
  /// [Units: pixels]
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  Texture() = default;
  unsigned id_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace engine
