#pragma once
#include <string>

#include "engine/Result.h"
#include "engine/image/Image.h"

namespace engine {

/// Reading back what was drawn.
class Screenshot {
 public:
  /// The pixels of the bound read framebuffer's lower-left `width` x `height` area, top row
  /// first, alpha forced to opaque. Read before swapping buffers: after a swap the back buffer's
  /// content is undefined.
  static Image ReadFramebuffer(int width, int height);
  /// ReadFramebuffer, then a PNG at `path`.
  static Result<void> Save(const std::string& path, int width, int height);
};

}  // namespace engine
