#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "engine/Result.h"
#include "engine/image/Image.h"

namespace engine {

/// A picture made at run time: a region of a decoded texture with a pivot, as opposed to a
/// SpriteRef, which names a content file.
struct Sprite {
  std::string Name;
  std::shared_ptr<const Image> Texture;
  /// [Units: texture px] x, y, width, height of the region.
  glm::vec4 Rect{0};
  /// [Limit: 0..1] The pivot as a fraction of the region.
  glm::vec2 Pivot{0.5f};

  /// The whole texture with its pivot at the centre.
  static Sprite Whole(std::shared_ptr<const Image> texture, std::string name = {});
  /// Decodes an image file into a new texture and makes the whole-texture sprite, named after the
  /// file name without extension. Fails with the decoder's line naming the file.
  static Result<Sprite> FromFile(const std::string& path);
};

}  // namespace engine
