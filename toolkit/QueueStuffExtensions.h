#pragma once
#include <glm/vec3.hpp>
#include <optional>

namespace engine {
class GameObject;
}

namespace Pelmor {

/// Lets an object remember the QueueStuff slot it occupies, through its QueueStuffInstance.
class QueueStuffExtensions {
 public:
  /// Stores `vec`, attaching a QueueStuffInstance first when `mine` has none.
  static void SetQueueStuffId(engine::GameObject& mine, glm::vec3 vec);
  /// The stored id, or nothing when `mine` has no QueueStuffInstance.
  static std::optional<glm::vec3> GetQueueStuffId(const engine::GameObject& mine);
};

}  // namespace Pelmor
