/*
 * Builds sprites that cover a whole texture, either from an image already in memory or by decoding
 * a file first and sharing the result.
 */
#include "engine/image/Sprite.h"

#include <filesystem>

namespace engine {

Sprite Sprite::Whole(std::shared_ptr<const Image> texture, std::string name) {
  Sprite sprite;
  sprite.Name = std::move(name);
  if (texture)
    sprite.Rect = glm::vec4(0, 0, static_cast<float>(texture->Width), static_cast<float>(texture->Height));
  // Moved only after Rect has read its size; a null texture leaves Rect at zero.
  sprite.Texture = std::move(texture);
  return sprite;
}

Result<Sprite> Sprite::FromFile(const std::string& path) {
  Result<Image> image = Image::Load(path);
  if (!image) return Failure{image.Error()};
  return Whole(std::make_shared<const Image>(std::move(image).Value()), std::filesystem::path(path).stem().string());
}

}  // namespace engine
